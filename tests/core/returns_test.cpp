// Returns: what a part return pays back, what it stores, and what it refuses.
#include "app/db/counter/return_lines.h"
#include "app/db/database_helper.h"
#include "app/services/checkout_service.h"
#include "app/services/counter/returns.h"
#include "app/services/safety/journal_check.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QTemporaryDir>

using namespace kestrava;

namespace {

// Fixed clock handed to the store, so each checkout made by sell carries this timestamp; giveBack
// stamps its returns 60 000 ms later.
constexpr std::int64_t kNow = 1'741'338'300'000;  // 2025-03-07 09:05 UTC

// One cart line for sell: unit price in dollars, quantity, and whether the line is voided once the
// checkout has been recorded.
struct Item {
    double price;
    std::int64_t qty;
    bool voided = false;
};

// Every test gets a fresh database file in its own temporary folder, and the clock is fixed to
// kNow.
class ReturnsTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // dir is declared before store, so it is already constructed when filePath is called; members
    // are initialised in declaration order.
    DatabaseHelper store{dir.filePath("kestrava.db"), [] { return kNow; }};

    // Inserts a product with 50 in stock unless told otherwise and returns the id the store
    // assigned.
    std::int64_t product(const QString& name, double price, std::int64_t stock = 50) {
        Product p;
        p.name = name;
        p.retailPriceUsd = price;
        p.qtyStock = stock;
        return store.insertProduct(p);
    }
    // Scans the whole product list; -1 means the id was not found.
    std::int64_t stockOf(std::int64_t id) {
        for (const Product& p : store.getProducts())
            if (p.id == id) return p.qtyStock;
        return -1;
    }
    // A checkout of the items (one product each, "P0", "P1", ...), voids applied; its first line.
    SaleRecord sell(const QList<Item>& items, const QString& currency = "USD", double rate = 1.0,
                    const QString& method = kPaymentCash,
                    std::optional<std::int64_t> customerId = std::nullopt) {
        CheckoutRequest req;
        // Each call inserts fresh products, so line i of the checkout is always product i, priced
        // as items[i].
        for (qsizetype i = 0; i < items.size(); ++i) {
            Product p;
            p.name = QStringLiteral("P%1").arg(i);
            p.retailPriceUsd = items.at(i).price;
            p.id = product(p.name, p.retailPriceUsd);
            req.items << CartItem{p, items.at(i).qty};
        }
        req.currency = currency;
        req.rate = rate;
        req.paymentMethod = method;
        // The code is set only for this method; a later refund of such a sale hands this same code
        // back as its paymentCode.
        if (method == QLatin1String(kPaymentEcoCash)) req.ecocashCode = "MP250307.0905.A12345";
        req.customerId = customerId;
        req.cashierId = 1;
        req.timestamp = kNow;
        // record reports only the group id, so the sale lines are found by scanning every stored
        // sale for it.
        const QString group = CheckoutService(store).record(req).saleGroupId;
        // Ends as the last matching row in getSales order; any line of the group will do, because
        // readReturnable is given one line and returns the whole checkout.
        SaleRecord any;
        for (const SaleRecord& r : store.getSales())
            if (r.saleGroupId == group) any = r;
        // The tests rely on sold.lines following the order of the items, since index i of one is
        // used with index i of the other.
        const ReturnableCheckout sold = readReturnable(store, any);
        for (qsizetype i = 0; i < items.size(); ++i)
            if (items.at(i).voided) store.voidSale(*sold.lines.at(i).saleUuid, "wrong item");
        return sold.lines.first();
    }
    // take gives a count for each line of the original checkout, in line order; cashier 2 records
    // the return one minute after the sale.
    ReturnResult giveBack(const SaleRecord& original, const QList<std::int64_t>& take,
                          bool restock = true) {
        ReturnRequest req;
        req.original = original;
        req.take = take;
        req.reason = "Customer changed their mind";
        req.restock = restock;
        req.cashierId = 2;
        req.timestamp = kNow + 60'000;
        return recordReturn(store, req);
    }
    // prepend reverses the order in which getSales yields the group's rows.
    QList<SaleRecord> storedLinesOf(const QString& groupId) {
        QList<SaleRecord> lines;
        for (const SaleRecord& r : store.getSales())
            if (r.saleGroupId == groupId) lines.prepend(r);
        return lines;
    }
    // Runs a one-row query and reads its first column; -1 when the query yields no row.
    std::int64_t count(const char* sql) {
        auto s = store.database().prepare(sql);
        return s.step() ? s.int64(0) : -1;
    }
};

// One table-driven refund scenario: the sale's currency and rate, its items, then each successive
// return with its expected cents.
struct RefundCase {
    const char* name;
    const char* currency;
    double rate;
    QList<Item> items;
    // Successive returns: how many of each line, and the cents each pays back.
    QList<std::pair<QList<std::int64_t>, std::int64_t>> returns;
};

// Parameterised over kRefundCases; each case gets a fresh database of its own.
class RefundTable : public ReturnsTest, public ::testing::WithParamInterface<RefundCase> {};

// Cents worked by hand: the charge of what remains before less after, each rounded once.
const RefundCase kRefundCases[] = {
    // 5.65 x 18.45 = 104.2425 -> 104.24; 4.55 x 18.45 = 83.9475 -> 83.95. Per item it would
    // be 20.295 -> 20.30.
    {"ZarOneOfThree", "ZAR", 18.45, {{1.10, 3}, {2.35, 1}}, {{{1, 0}, 2029}}},
    // 6.48 x 26.7512 = 173.347776 -> 173.35; 5.49 x 26.7512 = 146.864088 -> 146.86.
    {"ZigOneOfTwo", "ZiG", 26.7512, {{0.99, 2}, {4.50, 1}}, {{{1, 0}, 2649}}},
    {"UsdTwoOfThree", "USD", 1.0, {{1.10, 3}, {2.35, 1}}, {{{2, 0}, 220}}},
    // The voided milk counts for nothing: 3.30 x 18.45 = 60.885 -> 60.89, all of it back.
    {"ZarWithVoidedLine", "ZAR", 18.45, {{1.10, 3}, {2.35, 1, true}}, {{{3, 0}, 6089}}},
    // 2029, then the rest (83.95): together exactly the 104.24 charged.
    {"ZarTwoReturnsMakeTheWhole", "ZAR", 18.45, {{1.10, 3}, {2.35, 1}},
     {{{1, 0}, 2029}, {{2, 1}, 8395}}},
    // Thirds of a line: 1.00 / 3 items; 0.3333.. x 18.45 is not a whole cent either way.
    {"ZarThirdsAddUp", "ZAR", 18.45, {{1.0 / 3.0, 3}},
     {{{1}, 615}, {{1}, 615}, {{1}, 615}}},
};

// Each return in the case must pay the expected cents, and its stored lines alone must add back up
// to the same amount.
TEST_P(RefundTable, PaysBackTheDifferenceAndTheLinesReadTheSame) {
    const RefundCase& c = GetParam();
    const SaleRecord original = sell(c.items, c.currency, c.rate);
    for (const auto& [take, cents] : c.returns) {
        const ReturnResult result = giveBack(original, take);
        EXPECT_EQ(result.refundCents, cents);
        // A device with only the lines reads the same refund.
        const QList<SaleRecord> lines = storedLinesOf(result.saleGroupId);
        // ASSERT rather than EXPECT, so the checks below run only when the stored lines match the
        // result line for line.
        ASSERT_EQ(lines.size(), result.lines.size());
        // The stored return lines sum to a negative charge whose size is the refund, e.g. -2029
        // for the first ZAR case.
        EXPECT_EQ(soldCharge(lines).cents(), -cents);
        for (const SaleRecord& line : lines) {
            // A return is stored as sale rows with negative quantity and negative dollar total.
            EXPECT_LT(line.qty, 0);
            EXPECT_LT(line.totalUsdEquiv, 0.0);
            EXPECT_EQ(line.currencyUsed, QString::fromLatin1(c.currency));
            // The rate comes from the original sale, not from anything current, so a later recount
            // gives the same cents.
            EXPECT_EQ(line.rateAtSale, c.rate);
            // ecocashCode holds the payment code; a cash sale is refunded as cash.
            EXPECT_EQ(line.ecocashCode, QString::fromLatin1(kPaymentCash));
        }
    }
    // The original still reads as sold.
    const ReturnableCheckout after = readReturnable(store, original);
    // With the returns stored, the one-argument form and the form given an empty second argument
    // must agree.
    EXPECT_EQ(remainingCharge(after.lines).cents(), remainingCharge(after.lines, {}).cents());
}

// Names each instance after its case, so a failure shows which table row broke.
INSTANTIATE_TEST_SUITE_P(Returns, RefundTable, ::testing::ValuesIn(kRefundCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Per line, the three returns take 1+0+2=3, 0+1+0=1 and 2+4+1=7, which is the whole of every line,
// so the refunds must add up to the full charge.
TEST_F(ReturnsTest, ReturningEverythingInPartsPaysBackExactlyTheCharge) {
    const SaleRecord original = sell({{1.10, 3}, {2.35, 1}, {0.99, 7}}, "ZAR", 18.45);
    const ReturnableCheckout sold = readReturnable(store, original);
    // Read before any return; cents() yields an optional, which is dereferenced here.
    const std::int64_t charged = *remainingCharge(sold.lines).cents();
    std::int64_t refunded = 0;
    refunded += giveBack(original, {1, 0, 2}).refundCents;
    refunded += giveBack(original, {0, 1, 4}).refundCents;
    refunded += giveBack(original, {2, 0, 1}).refundCents;
    EXPECT_EQ(refunded, charged);
    const ReturnableCheckout after = readReturnable(store, original);
    // Once everything has come back, returnable must report zero for every line.
    for (qsizetype i = 0; i < after.lines.size(); ++i) EXPECT_EQ(after.returnable(i), 0);
}

TEST_F(ReturnsTest, MoreThanRemainsIsRefusedAndNothingIsStored) {
    const SaleRecord original = sell({{1.10, 3}, {2.35, 1, true}}, "ZAR", 18.45);
    giveBack(original, {2, 0});
    // Row counts taken before the refused attempts, to show that they store nothing at all.
    const std::int64_t lines = count("SELECT COUNT(*) FROM sales");
    const std::int64_t links = count("SELECT COUNT(*) FROM return_lines");
    const QList<std::pair<const char*, QList<std::int64_t>>> refused = {
        {"more than is left of a line", {2, 0}},
        {"a voided line", {0, 1}},
        {"nothing", {0, 0}},
        {"a negative count", {-1, 0}},
        {"lines the sale does not have", {0, 0, 1}},
    };
    for (const auto& [what, take] : refused) {
        SCOPED_TRACE(what);
        // Every refusal must throw ReturnRefused rather than store a partial return.
        EXPECT_THROW(giveBack(original, take), ReturnRefused);
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM sales"), lines);
    EXPECT_EQ(count("SELECT COUNT(*) FROM return_lines"), links);
    // What is left still comes back.
    EXPECT_EQ(giveBack(original, {1, 0}).lines.size(), 1);
}

// A return line passed as the original must be refused.
TEST_F(ReturnsTest, AReturnIsNotItselfReturnable) {
    const SaleRecord original = sell({{1.10, 3}});
    const ReturnResult r = giveBack(original, {1});
    EXPECT_THROW(giveBack(r.lines.first(), {1}), ReturnRefused);
}

// Restocking adds the returned count back only when restock is true; a return of 1 with restock
// false leaves the count at afterSale + 2.
TEST_F(ReturnsTest, StockGoesBackOnlyWhenAsked) {
    const SaleRecord original = sell({{1.10, 5}});
    const std::int64_t afterSale = stockOf(original.productId);
    giveBack(original, {2}, true);
    EXPECT_EQ(stockOf(original.productId), afterSale + 2);
    giveBack(original, {1}, false);
    EXPECT_EQ(stockOf(original.productId), afterSale + 2);
    // Both returns share the timestamp kNow + 60000, so rowid settles their order and the
    // restocked one reads first.
    auto s = store.database().prepare(
        "SELECT restocked, reason, approved_by FROM return_lines ORDER BY recorded_at, rowid");
    ASSERT_TRUE(s.step());
    EXPECT_EQ(s.int64(0), 1);
    EXPECT_EQ(s.text(1), "Customer changed their mind");
    // The request sets no approver, so approved_by is stored as an empty string.
    EXPECT_EQ(s.text(2), "");
    ASSERT_TRUE(s.step());
    EXPECT_EQ(s.int64(0), 0);
}

TEST_F(ReturnsTest, ACreditSaleReturnLowersTheBalanceByTheRefund) {
    Customer c;
    c.name = "Tendai";
    c.createdAt = kNow;
    const std::int64_t customer = store.insertCustomer(c);
    // Sold on credit to the customer: 3 x 1.10 + 1 x 2.35 = 5.65 dollars owed.
    const SaleRecord original =
        sell({{1.10, 3}, {2.35, 1}}, "ZAR", 18.45, kPaymentCredit, customer);
    // Takes one of each line, 1.10 + 2.35 dollars, which leaves 5.65 - 3.45 = 2.20 still owed.
    const ReturnResult r = giveBack(original, {1, 1});
    EXPECT_EQ(r.paymentCode, QString::fromLatin1(kPaymentCredit));
    QList<CreditEntry> voids;
    for (const CreditEntry& e : store.getCreditEntries(customer))
        if (e.type == QLatin1String(kEntryVoid)) voids << e;
    // One void entry per returned line, two here.
    ASSERT_EQ(voids.size(), 2);
    QStringList descriptions;
    // Adds up the entries' dollar amounts at the sale's rate, so the total can be compared with
    // refundCents in the sale currency.
    CheckoutCharge returned(18.45);
    for (const CreditEntry& e : voids) {
        descriptions << e.description;
        returned.add(e.amountUsd);
    }
    // Sorted because the test does not depend on the order of the entries.
    descriptions.sort();
    EXPECT_EQ(descriptions, QStringList({"Returned: P0 x1", "Returned: P1 x1"}));
    EXPECT_EQ(returned.cents(), r.refundCents);
    // What is still owed: the two bread left, 2.20 dollars.
    EXPECT_NEAR(store.getCustomerSummaries().first().balance, 2.20, 1e-9);
}

// By default a refund goes back by the original code; cashForEcoCash switches it to cash.
TEST_F(ReturnsTest, AnEcoCashSaleGoesBackByItsCodeOrInCash) {
    const SaleRecord original = sell({{1.10, 3}}, "USD", 1.0, kPaymentEcoCash);
    EXPECT_EQ(giveBack(original, {1}).paymentCode, "MP250307.0905.A12345");
    // Built by hand because giveBack cannot set cashForEcoCash; its timestamp differs from the
    // earlier return's.
    ReturnRequest req;
    req.original = original;
    req.take = {1};
    req.reason = "Faulty";
    req.cashForEcoCash = true;
    req.timestamp = kNow + 1;
    EXPECT_EQ(recordReturn(store, req).paymentCode, QString::fromLatin1(kPaymentCash));
}

// A trigger aborts the return_lines insert, and the sale rows and stock written by the same return
// must roll back with it.
TEST_F(ReturnsTest, AFailedWriteLeavesNothing) {
    const SaleRecord original = sell({{1.10, 3}});
    const std::int64_t stock = stockOf(original.productId);
    const std::int64_t lines = count("SELECT COUNT(*) FROM sales");
    // A TEMP trigger lives only on this connection and does not touch the schema in the file.
    store.database().exec(
        "CREATE TEMP TRIGGER refuse AFTER INSERT ON return_lines "
        "BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    EXPECT_THROW(giveBack(original, {1}), db::DbError);
    EXPECT_EQ(count("SELECT COUNT(*) FROM sales"), lines);
    EXPECT_EQ(stockOf(original.productId), stock);
}

// The journal is checked from the file itself: 2 sale lines, 2 return lines and 1 more sale line
// make 5.
TEST_F(ReturnsTest, ReturnLinesChainAndTheJournalChecks) {
    const SaleRecord original = sell({{1.10, 3}, {2.35, 1}}, "ZAR", 18.45);
    giveBack(original, {1, 1});
    sell({{0.5, 1}});
    const JournalReport report = checkSalesJournalFile(dir.filePath("kestrava.db"));
    // On failure, the report's text is printed to show what broke.
    EXPECT_TRUE(report.intact()) << report.text().toStdString();
    EXPECT_EQ(report.lines, 5);
}

// Neither a return line nor a line that has had something returned can be voided, and a refusal
// leaves the voided count at zero.
TEST_F(ReturnsTest, VoidsOfReturnLinesAndOfReturnedLinesAreRefused) {
    const SaleRecord original = sell({{1.10, 3}, {2.35, 1}});
    const ReturnableCheckout sold = readReturnable(store, original);
    const ReturnResult r = giveBack(original, {1, 0});
    EXPECT_THROW(store.voidSale(*r.lines.first().saleUuid, "x"), db::VoidRefused);
    EXPECT_THROW(store.voidSale(*sold.lines.at(0).saleUuid, "x"), db::VoidRefused);
    EXPECT_EQ(count("SELECT COUNT(*) FROM sales WHERE voided = 1"), 0);
    // A line of the same sale with no returns voids as before.
    store.voidSale(*sold.lines.at(1).saleUuid, "x");
    EXPECT_EQ(count("SELECT COUNT(*) FROM sales WHERE voided = 1"), 1);
}

// receiptReference takes the first 8 characters in upper case, split 4-4; referenceKey trims,
// lower-cases and drops the dash, and turns down 7 characters or a character that is not hex.
TEST_F(ReturnsTest, AReceiptReferenceFindsItsCheckout) {
    EXPECT_EQ(receiptReference("1a2b3c4d-0000-4000-8000-000000000000"), "1A2B-3C4D");
    EXPECT_EQ(referenceKey(" 1A2B-3c4d "), "1a2b3c4d");
    EXPECT_EQ(referenceKey("1a2b3c4d"), "1a2b3c4d");
    EXPECT_FALSE(referenceKey("1A2B-3C4"));
    EXPECT_FALSE(referenceKey("1A2B-3C4G"));

    const SaleRecord first = sell({{1.10, 3}, {2.35, 1}});
    sell({{0.5, 1}});
    // Only the first checkout matches its reference; the second sale's lines are not found.
    const QList<SaleRecord> found = checkoutsByReference(store, receiptReference(*first.saleGroupId));
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found.first().saleGroupId, first.saleGroupId);
    // A day lists each checkout once, and not the returns.
    giveBack(first, {1, 0});
    // Two checkouts on the day; the return recorded on the same day is not listed as a third.
    EXPECT_EQ(checkoutsOfDay(store, QDateTime::fromMSecsSinceEpoch(kNow).date()).size(), 2);
}

}  // namespace
