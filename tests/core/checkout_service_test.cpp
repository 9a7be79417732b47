/*
 * Checks CheckoutService::record against a real database in a temporary directory, along with the
 * free pricing helpers. The fixture inserts products and customers and builds a CheckoutRequest.
 * It records the request, then reads sale rows, credit entries and stock back from the same
 * DatabaseHelper. The parameterised suite installs a trigger that aborts one write of a checkout.
 * It checks that the whole checkout is undone and that the store still works once the trigger is
 * dropped. Invalid requests must throw std::invalid_argument before anything is written.
 */
#include "app/db/database_helper.h"
#include "app/services/checkout_service.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <stdexcept>

using namespace kestrava;

namespace {

constexpr std::int64_t kNow = 1'741'338'300'000;  // 2025-03-07 09:05 UTC

class CheckoutServiceTest : public ::testing::Test {
protected:
    // Declared before store, which opens its file inside it; service follows store because it is
    // built on it, so member order matters.
    QTemporaryDir dir;
    // The fixed clock makes every stored timestamp equal kNow.
    DatabaseHelper store{dir.filePath("kestrava.db"), [] { return kNow; }};
    CheckoutService service{store};

    // Inserts a product with this price and stock and returns a cart line of qty that carries the
    // new id.
    CartItem line(const QString& name, double price, std::int64_t stock, std::int64_t qty) {
        Product p;
        p.name = name;
        p.retailPriceUsd = price;
        p.qtyStock = stock;
        p.id = store.insertProduct(p);
        return CartItem{p, qty};
    }
    // Reads stock back from the store, because the cart's product copy keeps the stock it had at
    // insertion.
    std::int64_t stockOf(std::int64_t id) {
        for (const Product& p : store.getProducts())
            if (p.id == id) return p.qtyStock;
        // Returns -1 along with a recorded failure, so the caller's comparison fails too.
        ADD_FAILURE() << "no product " << id;
        return -1;
    }
    std::int64_t customer(const QString& name) {
        Customer c;
        c.name = name;
        c.createdAt = kNow;
        return store.insertCustomer(c);
    }
};

TEST_F(CheckoutServiceTest, CashSaleWritesOneRowPerLineWithSharedGroupAndLowersStock) {
    CheckoutRequest req;
    req.items = {line("Bread", 1.25, 10, 2), line("Milk 1L", 3.10, 5, 1), line("Eggs", 0.2, 30, 12)};
    req.paymentMethod = kPaymentCash;
    req.cashierId = 2;
    req.timestamp = kNow;

    const CheckoutResult result = service.record(req);

    // 36 characters is the hyphenated UUID text form.
    ASSERT_EQ(result.saleGroupId.size(), 36);
    EXPECT_EQ(result.saleGroupId.at(14), QLatin1Char('4'));  // version-4 UUID
    EXPECT_FALSE(result.creditEntryId);
    const QList<SaleRecord> rows = store.getSales();
    ASSERT_EQ(rows.size(), 3);
    QMap<std::int64_t, SaleRecord> byProduct;
    for (const SaleRecord& r : rows) byProduct[r.productId] = r;
    for (const CartItem& item : req.items) {
        const SaleRecord& r = byProduct[*item.product.id];
        EXPECT_EQ(r.qty, item.qty);
        EXPECT_EQ(r.saleGroupId, result.saleGroupId);
        EXPECT_EQ(r.timestamp, kNow);
        EXPECT_EQ(r.ecocashCode, "CASH");
        EXPECT_EQ(r.currencyUsed, "USD");
        EXPECT_DOUBLE_EQ(r.rateAtSale, 1.0);
        // Line totals are 1.25 × 2 = 2.50, 3.10 × 1 = 3.10 and 0.2 × 12 = 2.40.
        EXPECT_DOUBLE_EQ(r.totalUsdEquiv, item.product.retailPriceUsd * item.qty);
        EXPECT_EQ(r.cashierId, 2);
        EXPECT_FALSE(r.voided);
        EXPECT_FALSE(r.synced);
        ASSERT_TRUE(r.saleUuid);
        EXPECT_NE(*r.saleUuid, result.saleGroupId);
        // Stock falls by the quantity sold: 10 to 8, 5 to 4, 30 to 18.
        EXPECT_EQ(stockOf(*item.product.id), item.product.qtyStock - item.qty);
    }
}

TEST_F(CheckoutServiceTest, ZigCreditSaleWritesRowAndSaleEntryWithTheSameGroup) {
    CheckoutRequest req;
    req.items = {line("Bread", 1.50, 4, 2)};
    req.currency = kCurrencyZig;
    req.rate = 27;
    req.paymentMethod = kPaymentCredit;
    req.cashierId = 3;
    req.timestamp = kNow;
    req.customerId = customer("Corner Shop");
    req.dueDate = kNow + 7 * 86'400'000LL;

    const CheckoutResult result = service.record(req);

    const QList<SaleRecord> rows = store.getSales();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].currencyUsed, "ZiG");
    EXPECT_DOUBLE_EQ(rows[0].rateAtSale, 27);
    // 1.50 × 2 = 3.0 is kept in dollars, with the rate 27 stored beside it.
    EXPECT_DOUBLE_EQ(rows[0].totalUsdEquiv, 3.0);
    EXPECT_EQ(rows[0].ecocashCode, "CREDIT");
    const QList<CreditEntry> entries = store.getCreditEntries(*req.customerId);
    ASSERT_EQ(entries.size(), 1);
    const CreditEntry& e = entries[0];
    EXPECT_EQ(e.id, result.creditEntryId);
    EXPECT_EQ(e.type, "SALE");
    EXPECT_DOUBLE_EQ(e.amountUsd, 3.0);
    EXPECT_EQ(e.currencyUsed, "ZiG");
    EXPECT_DOUBLE_EQ(e.rate, 27);
    // The description lists each cart line's name and quantity.
    EXPECT_EQ(e.description, "Bread x2");
    EXPECT_EQ(e.saleGroupId, rows[0].saleGroupId);
    EXPECT_EQ(e.userId, 3);
    EXPECT_EQ(e.dueDate, req.dueDate);
    EXPECT_EQ(e.timestamp, kNow);
    // 4 in stock less the 2 sold.
    EXPECT_EQ(stockOf(*req.items[0].product.id), 2);
}

TEST_F(CheckoutServiceTest, EcoCashSaleKeepsTheApprovalCodeAsThePayment) {
    CheckoutRequest req;
    req.items = {line("Bread", 1.0, 4, 1)};
    req.paymentMethod = kPaymentEcoCash;
    req.ecocashCode = "MP260813.AB12";
    req.timestamp = kNow;
    service.record(req);
    ASSERT_EQ(store.getSales().size(), 1);
    EXPECT_EQ(store.getSales()[0].ecocashCode, "MP260813.AB12");
}

// A failure at any write of a checkout leaves nothing of it in the store.
struct FailurePoint {
    // The case label, also used for the generated test name.
    const char* name;
    // SQL run before the checkout; it creates the trigger fail_checkout, which aborts one write
    // with RAISE(ABORT).
    const char* trigger;
};
// Test names and failure messages show the case, not its bytes.
void PrintTo(const FailurePoint& c, std::ostream* os) { *os << c.name; }

class CheckoutFailureTest : public CheckoutServiceTest,
                            public ::testing::WithParamInterface<FailurePoint> {};

TEST_P(CheckoutFailureTest, NothingOfTheSaleIsStored) {
    CheckoutRequest req;
    req.items = {line("Bread", 1.25, 10, 2), line("Milk", 3.10, 5, 1)};
    req.paymentMethod = kPaymentCredit;
    req.customerId = customer("Corner Shop");
    req.timestamp = kNow;
    // The fault goes in only after products and customer exist, so the setup writes are
    // unaffected; the abort surfaces as db::DbError.
    store.database().exec(GetParam().trigger);

    EXPECT_THROW(service.record(req), db::DbError);

    EXPECT_TRUE(store.getSales().isEmpty());
    EXPECT_TRUE(store.getCreditEntries(*req.customerId).isEmpty());
    EXPECT_EQ(stockOf(*req.items[0].product.id), 10);
    EXPECT_EQ(stockOf(*req.items[1].product.id), 5);
    // The store is usable afterwards: the same sale goes through once the fault is gone.
    store.database().exec("DROP TRIGGER fail_checkout");
    service.record(req);
    // Both rows come from the retry; the failed attempt left none.
    EXPECT_EQ(store.getSales().size(), 2);
    EXPECT_EQ(store.getCreditEntries(*req.customerId).size(), 1);
}

// SecondSaleRow lets the first sales insert through and aborts the next; StockDecrement aborts
// only the Milk product's update; CreditEntry aborts the credit entry insert. The last lambda
// names each instance by its label.
INSTANTIATE_TEST_SUITE_P(
    Points, CheckoutFailureTest,
    ::testing::Values(
        FailurePoint{"SecondSaleRow",
                     "CREATE TRIGGER fail_checkout BEFORE INSERT ON sales "
                     "WHEN (SELECT count(*) FROM sales) >= 1 BEGIN SELECT RAISE(ABORT, 'disk'); END"},
        FailurePoint{"StockDecrement",
                     "CREATE TRIGGER fail_checkout BEFORE UPDATE ON products "
                     "WHEN NEW.name = 'Milk' BEGIN SELECT RAISE(ABORT, 'disk'); END"},
        FailurePoint{"CreditEntry",
                     "CREATE TRIGGER fail_checkout BEFORE INSERT ON credit_entries "
                     "BEGIN SELECT RAISE(ABORT, 'disk'); END"}),
    [](const ::testing::TestParamInfo<FailurePoint>& info) { return std::string(info.param.name); });

TEST_F(CheckoutServiceTest, RequestsThatCannotBeASaleAreRefusedBeforeWriting) {
    const CartItem bread = line("Bread", 1.0, 5, 1);
    CheckoutRequest empty;
    empty.paymentMethod = kPaymentCash;
    CheckoutRequest creditNoCustomer;
    creditNoCustomer.items = {bread};
    creditNoCustomer.paymentMethod = kPaymentCredit;
    CheckoutRequest ecocashNoCode;
    ecocashNoCode.items = {bread};
    ecocashNoCode.paymentMethod = kPaymentEcoCash;
    CheckoutRequest unknownMethod;
    unknownMethod.items = {bread};
    unknownMethod.paymentMethod = "CHEQUE";
    CheckoutRequest zeroQty;
    zeroQty.items = {CartItem{bread.product, 0}};
    zeroQty.paymentMethod = kPaymentCash;

    // An empty cart, credit without a customer, EcoCash without a code, an unknown payment method
    // and a zero quantity.
    for (const CheckoutRequest& req : {empty, creditNoCustomer, ecocashNoCode, unknownMethod, zeroQty})
        EXPECT_THROW(service.record(req), std::invalid_argument);
    EXPECT_TRUE(store.getSales().isEmpty());
    // Stock is untouched because each request was refused before any write.
    EXPECT_EQ(stockOf(*bread.product.id), 5);
}

TEST(CheckoutPricing, TotalsConvertAtTheRateUnrounded) {
    Product bread;
    bread.name = "Bread";
    bread.retailPriceUsd = 1.25;
    Product milk;
    milk.name = "Milk 1L";
    milk.retailPriceUsd = 3.10;
    const QList<CartItem> cart = {{bread, 2}, {milk, 1}};
    const QMap<QString, double> rates = {{"USD", 1.0}, {"ZAR", 18.5}, {"ZiG", 0.0}};

    EXPECT_EQ(centsMoney(cartTotalUsd(cart)), "5.60");
    // 5.60 × 18.5 = 103.60.
    EXPECT_EQ(centsMoney(convertFromUsd(cartTotalUsd(cart), "ZAR", rates)), "103.60");
    EXPECT_EQ(centsMoney(convertFromUsd(cartTotalUsd(cart), "ZiG", rates)), "0.00");  // not loaded yet
    EXPECT_DOUBLE_EQ(rateFor("ZiG", {{"USD", 1.0}}), 1.0);                      // no entry
    // USD converts at 1.0 whatever the map holds for it.
    EXPECT_DOUBLE_EQ(rateFor("USD", {{"USD", 5.0}}), 1.0);
    EXPECT_EQ(creditDescription(cart), "Bread x2, Milk 1L x1");
    EXPECT_EQ(currencySymbol("ZAR"), "R");
    EXPECT_EQ(currencySymbol("ZiG"), "ZiG");
    EXPECT_EQ(currencySymbol("USD"), "$");
    EXPECT_EQ(centsMoney(1234567.005), "1234567.01");  // as written, half away from zero
    // Rounds to zero and prints without a minus sign.
    EXPECT_EQ(centsMoney(-0.001), "0.00");
}

}  // namespace
