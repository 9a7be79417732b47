/*
 * Unit tests of DatabaseHelper, each on a fresh file in its own temporary folder through
 * StoreTest. That fixture's clock, now_, stamps rates and voids. They cover the seed of a new
 * file, PIN rules, the product list, rates and business settings. They also check the sale hash
 * chain against a second SHA-256 implementation, and cover voids with their credit entries,
 * transactions, and customer, supplier and expense accounts.
 */
#include "store_fixture.h"

#include <QFile>

namespace kestrava {
namespace {

using testing::referenceSha256Hex;
using testing::StoreTest;

// An all-USD cash line at rate 1.0. Product, quantity, total, timestamp and cashier vary per call.
SaleRecord line(std::int64_t productId, std::int64_t qty, double total, std::int64_t ts,
                std::int64_t cashier = 2) {
    SaleRecord r;
    r.productId = productId;
    r.qty = qty;
    r.currencyUsed = "USD";
    r.rateAtSale = 1.0;
    r.totalUsdEquiv = total;
    r.ecocashCode = "CASH";
    r.timestamp = ts;
    r.cashierId = cashier;
    return r;
}

// Reads the stored column directly. It returns an empty string both when no row matches and when
// prev_hash is NULL.
QString prevHashOf(DatabaseHelper& store, const QString& uuid) {
    auto s = store.database().prepare("SELECT prev_hash FROM sales WHERE sale_uuid = ?");
    s.bind(1, uuid);
    return s.step() && !s.isNull(0) ? s.text(0) : QString();
}

// --- a new file ---

TEST_F(StoreTest, NewFileHoldsExactlyTheSeed) {
    // A new file is created at version 9 with two active users, exactly one of them ADMIN. It has
    // two rates at 1.0 stamped with the fixture clock, and every other table is empty.
    EXPECT_EQ(scalar("PRAGMA user_version"), 9);
    const auto users = store().getAllUsers();
    ASSERT_EQ(users.size(), 2);
    EXPECT_EQ(users[0].name, "Admin");
    EXPECT_EQ(users[1].name, "Cashier");
    EXPECT_TRUE(users[0].active && users[1].active);
    EXPECT_EQ(scalar("SELECT count(*) FROM users WHERE role = 'ADMIN'"), 1);

    const auto rates = store().getRates();
    ASSERT_EQ(rates.size(), 2);
    for (const auto& r : rates) {
        EXPECT_TRUE(r.currency == "ZAR" || r.currency == "ZiG");
        EXPECT_EQ(r.rate, 1.0);
        EXPECT_EQ(r.setAt, now_);
    }
    for (const char* table : {"products", "business_settings", "sales", "expenses", "customers",
                              "credit_entries", "suppliers", "supplier_entries"}) {
        const QByteArray sql = QByteArray("SELECT count(*) FROM ") + table;
        EXPECT_EQ(scalar(sql.constData()), 0) << table;
    }
}

TEST_F(StoreTest, ReopeningAVersion9FileChangesNothing) {
    store().insertProduct(Product{std::nullopt, "Bread", 0.8, 1.25, 10, {}, {}, {}});
    // Closes the first store before a second one opens the same file, so the reopen sees a
    // finished version-9 file.
    store_.reset();
    DatabaseHelper again(dbPath());
    EXPECT_EQ(again.getProducts().size(), 1);
    EXPECT_EQ(again.getAllUsers().size(), 2);
}

// --- users and PINs ---

TEST_F(StoreTest, DefaultPinsSignInByRole) {
    // verifyPin checks the admin only, while verifyUserPin checks one user's PIN by id. Matching
    // is exact, so a leading space fails.
    const auto admin = store().verifyPin("9158");
    ASSERT_TRUE(admin);
    EXPECT_EQ(admin->name, "Admin");
    EXPECT_FALSE(store().verifyPin("6472")) << "a cashier PIN never opens the admin sign-in";
    const auto cashier = store().verifyUserPin(2, "6472");
    ASSERT_TRUE(cashier);
    EXPECT_EQ(cashier->name, "Cashier");
    EXPECT_TRUE(store().verifyUserPin(admin->id.value(), "9158"));
    EXPECT_FALSE(store().verifyUserPin(2, " 6472"));
    EXPECT_FALSE(store().verifyUserPin(2, "9158"));
}

TEST_F(StoreTest, PinHashIsLowerHexSha256OfTheDigits) {
    // The hash covers the exact string, so a trailing space gives a different hash.
    EXPECT_EQ(pinHash("9158").toLatin1(), referenceSha256Hex("9158"));
    EXPECT_NE(pinHash("9158 "), pinHash("9158"));
    auto s = store().database().prepare("SELECT pin_hash FROM users WHERE role = 'ADMIN'");
    ASSERT_TRUE(s.step());
    EXPECT_EQ(s.text(0).toLatin1(), referenceSha256Hex("9158"));
}

TEST_F(StoreTest, PinsAreUniqueAmongActiveAccountsOnly) {
    // createCashier returns empty when an active account already has the PIN.
    EXPECT_FALSE(store().createCashier("Tendai", "9158")) << "the admin's PIN is taken";
    EXPECT_FALSE(store().createCashier("Tendai", "6472"));
    const auto tendai = store().createCashier("Tendai", "1111");
    ASSERT_TRUE(tendai);
    EXPECT_TRUE(tendai->active);

    // Deactivating a cashier stops that cashier's sign-in and frees the PIN for a new account.
    store().setCashierActive(2, false);
    EXPECT_FALSE(store().verifyUserPin(2, "6472"));
    EXPECT_EQ(store().getAllCashiers().size(), 2) << "deactivated cashiers are still listed";
    const auto rudo = store().createCashier("Rudo", "6472");
    ASSERT_TRUE(rudo) << "an inactive account's PIN is free again";

    // Reactivating checks nothing; sign-in still works because it selects by id.
    store().setCashierActive(2, true);
    EXPECT_TRUE(store().verifyUserPin(2, "6472"));
    EXPECT_TRUE(store().verifyUserPin(rudo->id.value(), "6472"));

    // updatePinHash refuses another active account's PIN but accepts the account's own current
    // one.
    EXPECT_FALSE(store().updatePinHash(tendai->id.value(), "9158"));
    EXPECT_TRUE(store().updatePinHash(tendai->id.value(), "1111")) << "its own PIN is fine";
    EXPECT_TRUE(store().updatePinHash(tendai->id.value(), "2222"));
    EXPECT_TRUE(store().verifyUserPin(tendai->id.value(), "2222"));
}

TEST_F(StoreTest, CashiersAreListedByNameAndNullReadsAsDefaults) {
    store().createCashier("zoe", "1111");
    store().createCashier("Anna", "2222");
    // A cashier with a name, whose name and active flag the rebuilt table below sets to NULL.
    store().database().exec(
        "INSERT INTO users (pin_hash, role, name, active) VALUES ('x', 'CASHIER', 'Bob', 1)");
    // A row from an older writer whose name is NULL: the declaration forbids it now, so make
    // the column nullable in a copy of the table.
    store().database().exec(
        "CREATE TABLE users2 (id INTEGER PRIMARY KEY, pin_hash TEXT, role TEXT, name TEXT, "
        "active INTEGER); INSERT INTO users2 SELECT * FROM users; DROP TABLE users; "
        "ALTER TABLE users2 RENAME TO users; UPDATE users SET name = NULL, active = NULL "
        "WHERE name = 'Bob';");
    QStringList names;
    for (const auto& u : store().getAllCashiers()) names << u.name;
    // NULL reads back as an empty name, which sorts first. Binary order puts "Anna" and "Cashier"
    // before "zoe", since uppercase letters sort below lowercase.
    EXPECT_EQ(names, QStringList({"", "Anna", "Cashier", "zoe"}));
    EXPECT_TRUE(store().getAllCashiers().first().active) << "NULL active reads as true";
    store().renameCashier(2, "Chipo");
    EXPECT_EQ(store().getUserById(2)->name, "Chipo");
}

// --- catalogue, rates, business settings ---

TEST_F(StoreTest, ProductsRoundTripWithNullsAndSortByBinaryName) {
    // A product with no cost, no barcode, threshold 2 and expiry 1234.
    const Product apple{std::nullopt, "apple", std::nullopt, 0.5, 3, std::nullopt, 2, 1234};
    const auto appleId = store().insertProduct(apple);
    store().insertProduct(Product{std::nullopt, "Banana", 0.2, 0.3, 1, "600123", {}, {}});
    const auto products = store().getProducts();
    ASSERT_EQ(products.size(), 2);
    // "Banana" sorts before "apple" because binary comparison puts 'B' (0x42) below 'a' (0x61).
    EXPECT_EQ(products[0].name, "Banana");
    EXPECT_EQ(products[1].name, "apple");
    EXPECT_FALSE(products[1].costPriceUsd);
    EXPECT_EQ(products[1].lowStockThreshold, 2);

    Product edited = products[1];
    edited.qtyStock = 7;
    store().updateProduct(edited);
    // The cost stays NULL through an update rather than turning into zero.
    EXPECT_EQ(scalar("SELECT count(*) FROM products WHERE cost_price_usd IS NULL"), 1);
    EXPECT_EQ(store().getProducts()[1].qtyStock, 7);

    // 7 - 9 = -2, and the stock is not clamped at zero.
    store().decrementStock(appleId, 9);
    EXPECT_EQ(store().getProducts()[1].qtyStock, -2) << "stock may go below zero";

    EXPECT_EQ(store().getProductByBarcode("600123")->name, "Banana");
    EXPECT_FALSE(store().getProductByBarcode("600123 "));
    store().deleteProduct(appleId);
    // Deleting an id that does not exist changes nothing and does not throw.
    store().deleteProduct(999);
    EXPECT_EQ(store().getProducts().size(), 1);
}

TEST_F(StoreTest, ProductMapFormHasTheEightColumnsInOrder) {
    const Product p{5, "Salt", std::nullopt, 1.0, 2, std::nullopt, std::nullopt, std::nullopt};
    const auto map = p.toMap();
    EXPECT_EQ(map.keys(), QStringList({"id", "name", "cost_price_usd", "retail_price_usd",
                                       "qty_stock", "barcode", "low_stock_threshold",
                                       "expiry_date"}));
    // An unset optional maps to an invalid QVariant, and fromMap turns it back into an unset
    // value, so the round trip is equal.
    EXPECT_FALSE(map.value("cost_price_usd").isValid());
    EXPECT_EQ(Product::fromMap(map), p);
}

TEST_F(StoreTest, SetRateReplacesTheRowAndStampsNow) {
    // Moves the clock on 60 seconds, so the new stamp can be told apart from the seed's.
    now_ += 60'000;
    store().setRate("ZAR", 18.5);
    EXPECT_EQ(scalar("SELECT count(*) FROM rates WHERE currency = 'ZAR'"), 1);
    for (const auto& r : store().getRates()) {
        if (r.currency != "ZAR") continue;
        EXPECT_EQ(r.rate, 18.5);
        EXPECT_EQ(r.setAt, now_);
    }
}

// Settings live in one row, id 1. Saving twice updates that row rather than adding a second one.
TEST_F(StoreTest, BusinessSettingsDefaultAndSingleRow) {
    const auto defaults = store().getBusinessSettings();
    EXPECT_EQ(defaults.businessName, "Kestrava");
    EXPECT_TRUE(defaults.address.isEmpty() && defaults.phone.isEmpty());
    EXPECT_FALSE(defaults.logoPath);

    auto settings = defaults.copyWith({.businessName = "Mai Rudo Store", .logoPath = "/l.png"});
    store().saveBusinessSettings(settings);
    store().saveBusinessSettings(settings.copyWith({.phone = "0772 000 000"}));
    EXPECT_EQ(scalar("SELECT count(*) FROM business_settings WHERE id = 1"), 1);
    const auto read = store().getBusinessSettings();
    EXPECT_EQ(read.businessName, "Mai Rudo Store");
    EXPECT_EQ(read.phone, "0772 000 000");
    EXPECT_EQ(read.logoPath, "/l.png");
    // An unset field in copyWith keeps the current value, so copyWith cannot clear logoPath.
    EXPECT_EQ(read.copyWith({.logoPath = std::nullopt}).logoPath, "/l.png");
}

// --- sales and the chain ---

TEST_F(StoreTest, ChainStartsWithNullAndLinksEachLineToTheLatest) {
    // The expected hashes are built from canonical text: fixed key order, no spaces, doubles
    // always with a decimal point, and synced as 0 or 1.
    auto first = line(3, 2, 2.5, 1000);
    first.saleUuid = "u1";
    auto second = line(4, 1, 1.0, 2000);
    second.saleUuid = "u2";
    second.currencyUsed = "ZiG";
    second.rateAtSale = 26.75;
    second.ecocashCode = "MP1234.5678.A12345";
    store().insertSale(first);
    store().insertSale(second);

    EXPECT_EQ(prevHashOf(store(), "u1"), QString());
    const QByteArray text1 =
        R"({"product_id":3,"qty":2,"currency_used":"USD","rate_at_sale":1.0,"total_usd_equiv":2.5,)"
        R"("ecocash_code":"CASH","timestamp":1000,"cashier_id":2,"synced":0})";
    const QByteArray text2 =
        R"({"product_id":4,"qty":1,"currency_used":"ZiG","rate_at_sale":26.75,"total_usd_equiv":1.0,)"
        R"("ecocash_code":"MP1234.5678.A12345","timestamp":2000,"cashier_id":2,"synced":0})";
    // h2 = sha256(hex(sha256(text1)) + text2), concatenating the first line's running hex digest
    // with the second line's text.
    const QByteArray h2 = referenceSha256Hex(referenceSha256Hex(text1) + text2);
    EXPECT_EQ(prevHashOf(store(), "u2").toLatin1(), h2);

    auto third = line(3, 1, 1.25, 3000);
    third.saleUuid = "u3";
    // A caller-supplied prevHash is ignored, and the store computes its own.
    third.prevHash = "ignored";
    store().insertSale(third);
    const QByteArray text3 =
        R"({"product_id":3,"qty":1,"currency_used":"USD","rate_at_sale":1.0,"total_usd_equiv":1.25,)"
        R"("ecocash_code":"CASH","timestamp":3000,"cashier_id":2,"synced":0})";
    // The third line chains on h2, the value stored as the second line's prev_hash.
    EXPECT_EQ(prevHashOf(store(), "u3").toLatin1(), referenceSha256Hex(h2 + text3));
}

TEST_F(StoreTest, ChainHashesEscapedTextAndTheWholeNumberForm) {
    auto first = line(1, 1, 1.0, 10);
    first.saleUuid = "a";
    auto second = line(1, 1, 3.0, 20);
    second.saleUuid = "b";
    // A double quote, a backslash, a newline and a two-byte UTF-8 character, with synced set to
    // true.
    second.ecocashCode = QString::fromUtf8("co\"de\\\n\xc3\xa9");
    second.synced = true;
    store().insertSale(first);
    store().insertSale(second);
    const QByteArray text1 =
        R"({"product_id":1,"qty":1,"currency_used":"USD","rate_at_sale":1.0,"total_usd_equiv":1.0,)"
        R"("ecocash_code":"CASH","timestamp":10,"cashier_id":2,"synced":0})";
    const QByteArray text2 =
        "{\"product_id\":1,\"qty\":1,\"currency_used\":\"USD\",\"rate_at_sale\":1.0,"
        "\"total_usd_equiv\":3.0,\"ecocash_code\":\"co\\\"de\\\\\\n\xc3\xa9\",\"timestamp\":20,"
        "\"cashier_id\":2,\"synced\":1}";
    EXPECT_EQ(prevHashOf(store(), "b").toLatin1(),
              referenceSha256Hex(referenceSha256Hex(text1) + text2));
    // Writing 1.0 as "1" would give a different hash, so the store must keep the ".0" form for
    // whole numbers.
    QByteArray intForm = text1;
    intForm.replace("\"rate_at_sale\":1.0", "\"rate_at_sale\":1");
    EXPECT_NE(prevHashOf(store(), "b").toLatin1(),
              referenceSha256Hex(referenceSha256Hex(intForm) + text2));
}

TEST_F(StoreTest, LinesOfOneCheckoutChainOnTheOneStoredLast) {
    // Four lines share one timestamp; each must chain on the line stored just before it,
    // whatever order the table or index would hand them back in.
    QString previous;
    for (int i = 0; i < 4; ++i) {
        auto r = line(i + 1, 1, 1.0, 5000);
        // Keys z3, z2, z1, z0 descend while insertion order ascends, so chaining by key or by the
        // shared timestamp would give different hashes.
        r.saleUuid = QString("z%1").arg(3 - i);  // descending keys, so key order misleads
        store().insertSale(r);
        const QByteArray text =
            QString(R"({"product_id":%1,"qty":1,"currency_used":"USD","rate_at_sale":1.0,)"
                    R"("total_usd_equiv":1.0,"ecocash_code":"CASH","timestamp":5000,)"
                    R"("cashier_id":2,"synced":0})")
                .arg(i + 1)
                .toUtf8();
        const QString expected =
            i == 0 ? QString()
                   : QString::fromLatin1(referenceSha256Hex(previous.toLatin1() + text));
        EXPECT_EQ(prevHashOf(store(), *r.saleUuid), expected) << i;
        // The running value starts as sha256(text) of the first line. After that it is each line's
        // stored prev_hash.
        previous = i == 0 ? QString::fromLatin1(referenceSha256Hex(text)) : expected;
    }
}

TEST_F(StoreTest, ANonFiniteAmountWritesNothing) {
    auto bad = line(1, 1, std::nan(""), 10);
    // A non-finite total or rate throws std::domain_error, and the count below shows that neither
    // attempt wrote a row.
    EXPECT_THROW(store().insertSale(bad), std::domain_error);
    bad.totalUsdEquiv = 1.0;
    bad.rateAtSale = INFINITY;
    EXPECT_THROW(store().insertSale(bad), std::domain_error);
    EXPECT_EQ(scalar("SELECT count(*) FROM sales"), 0);
}

TEST_F(StoreTest, ADuplicateUuidFailsAndWritesNothing) {
    auto r = line(1, 1, 1.0, 10);
    r.saleUuid = "same";
    store().insertSale(r);
    // The repeated uuid fails with a DbError, and the first row stays the only one.
    EXPECT_THROW(store().insertSale(r), db::DbError);
    EXPECT_EQ(scalar("SELECT count(*) FROM sales"), 1);
}

TEST_F(StoreTest, SaleListingsKeepTheirOrdersAndLimits) {
    // 150 lines by cashier 2 at timestamps 1000 to 1149, then 5 by cashier 7 at 5000 to 5004.
    for (int i = 0; i < 150; ++i) store().insertSale(line(1, 1, 1.0, 1000 + i, 2));
    for (int i = 0; i < 5; ++i) store().insertSale(line(1, 1, 1.0, 5000 + i, 7));

    const auto mine = store().getSales(2);
    // Newest first, capped at 100: for cashier 2 that is 1149 down to 1050.
    ASSERT_EQ(mine.size(), 100);
    EXPECT_EQ(mine.first().timestamp, 1149);
    EXPECT_EQ(mine.last().timestamp, 1050);
    EXPECT_EQ(store().getSales().first().timestamp, 5004);
    EXPECT_EQ(store().getSales().size(), 100);

    EXPECT_TRUE(store().getSalesBetween(1010, 1010).isEmpty());
    // The range is half-open, so [1010, 1013) gives 1010, 1011 and 1012 in ascending order, and
    // [1010, 1010) gives nothing.
    const auto between = store().getSalesBetween(1010, 1013);
    ASSERT_EQ(between.size(), 3) << "the upper bound is excluded";
    EXPECT_EQ(between.first().timestamp, 1010);
    EXPECT_EQ(between.last().timestamp, 1012);
}

TEST_F(StoreTest, MarkingSyncedTouchesOnlyNamedLines) {
    auto a = line(1, 1, 1.0, 10);
    a.saleUuid = "a";
    auto b = line(1, 1, 1.0, 20);
    b.saleUuid = "b";
    store().insertSale(a);
    store().insertSale(b);
    // The unknown uuid "nope" is ignored without an error.
    store().markSalesSynced({"a", "nope"});
    const auto unsynced = store().getUnsyncedSales();
    ASSERT_EQ(unsynced.size(), 1);
    EXPECT_EQ(unsynced.first().saleUuid, "b");
}

TEST_F(StoreTest, SaleRecordMapFormIsTheSyncedOrder) {
    const auto keys = line(1, 1, 1.0, 10).toMap().keys();
    EXPECT_EQ(keys, QStringList({"sale_uuid", "product_id", "qty", "currency_used",
                                 "rate_at_sale", "total_usd_equiv", "ecocash_code", "timestamp",
                                 "cashier_id", "prev_hash", "synced", "voided", "void_reason",
                                 "voided_at", "sale_group_id"}));
}

// --- voids ---

class VoidTest : public StoreTest {
protected:
    // Each test starts with a product at stock 10 and one customer.
    void SetUp() override {
        StoreTest::SetUp();
        breadId = store().insertProduct(Product{std::nullopt, "Bread", {}, 1.25, 10, {}, {}, {}});
        customerId = store().insertCustomer(Customer{{std::nullopt, "Farai", "", "", 1}});
    }
    // Records a two-item credit line in ZiG at rate 26.5 for 2.5 USD and takes 2 off stock. With
    // withEntry it also books a SALE credit entry in the same group. Uuids run c1, c2 and so on.
    QString creditLine(const std::optional<QString>& group, bool withEntry) {
        auto r = line(breadId, 2, 2.5, 100);
        r.ecocashCode = "CREDIT";
        r.currencyUsed = "ZiG";
        r.rateAtSale = 26.5;
        r.saleGroupId = group;
        r.saleUuid = QString("c%1").arg(++count);
        store().insertSale(r);
        store().decrementStock(breadId, 2);
        if (withEntry)
            store().insertCreditEntry(CreditEntry{std::nullopt, customerId, "SALE", 2.5, "ZiG",
                                                  26.5, "", group, 2, 200, 100});
        return *r.saleUuid;
    }
    std::int64_t stock() { return store().getProducts().first().qtyStock; }
    std::int64_t breadId = 0, customerId = 0;
    int count = 0;
};

// Stock goes 10, then 8 after the sale, then 10 after the void. The second void changes nothing,
// so the first reason and the time 9000 remain.
TEST_F(VoidTest, VoidingTwiceRestoresStockOnceAndBooksOneVoidEntry) {
    const QString uuid = creditLine("g1", true);
    EXPECT_EQ(stock(), 8);
    now_ = 9000;
    store().voidSale(uuid, "wrong item");
    store().voidSale(uuid, "again");
    EXPECT_EQ(stock(), 10);
    const auto sale = store().getSales().first();
    EXPECT_TRUE(sale.voided);
    EXPECT_EQ(sale.voidReason, "wrong item");
    EXPECT_EQ(sale.voidedAt, 9000);

    // Entries are newest first, so the VOID entry comes first. It copies the sale's amount,
    // currency, rate and group. It subtracts from the balance, so 2.5 - 2.5 leaves the customer at
    // 0.
    const auto entries = store().getCreditEntries(customerId);
    ASSERT_EQ(entries.size(), 2);
    const auto& v = entries.first();
    EXPECT_EQ(v.type, "VOID");
    EXPECT_EQ(v.amountUsd, 2.5);
    EXPECT_EQ(v.currencyUsed, "ZiG");
    EXPECT_EQ(v.rate, 26.5);
    EXPECT_EQ(v.description, "Voided: Bread x2");
    EXPECT_EQ(v.saleGroupId, "g1");
    EXPECT_FALSE(v.userId);
    EXPECT_FALSE(v.dueDate);
    EXPECT_NEAR(store().getCustomerSummaries().first().balance, 0.0, 1e-9);
}

TEST_F(VoidTest, CreditLinesWithoutASaleEntryOrGroupOnlyRestoreStock) {
    // With no SALE entry in the group, or no group at all, a void only restores stock.
    store().voidSale(creditLine("g2", false), "r");
    store().voidSale(creditLine(std::nullopt, false), "r");
    EXPECT_EQ(stock(), 10);
    EXPECT_EQ(scalar("SELECT count(*) FROM credit_entries"), 0);
    // Voiding an unknown uuid does nothing and does not throw.
    store().voidSale("no-such-line", "r");
}

TEST_F(VoidTest, ADeletedProductIsNamedItem) {
    const QString uuid = creditLine("g3", true);
    store().deleteProduct(breadId);
    // Once the product is gone, the VOID description says "item" in place of its name.
    store().voidSale(uuid, "r");
    EXPECT_EQ(store().getCreditEntries(customerId).first().description, "Voided: item x2");
}

// --- transactions ---

TEST_F(StoreTest, AnUncommittedTransactionLeavesNothing) {
    {
        // The transaction is never committed, so leaving the scope rolls back every write in it.
        auto tx = store().transaction();
        store().insertSale(line(1, 1, 1.0, 10));
        store().decrementStock(1, 1);
        store().markSalesSynced({"x"});  // nests its own transaction inside ours
        store().insertCustomer(Customer{{std::nullopt, "A", "", "", 1}});
    }
    EXPECT_EQ(scalar("SELECT count(*) FROM sales"), 0);
    EXPECT_EQ(scalar("SELECT count(*) FROM customers"), 0);

    {
        auto tx = store().transaction();
        auto a = line(1, 1, 1.0, 10);
        a.saleUuid = "a";
        auto b = line(1, 1, 1.0, 10);
        b.saleUuid = "b";
        store().insertSale(a);
        store().insertSale(b);
        tx.commit();
    }
    EXPECT_EQ(scalar("SELECT count(*) FROM sales"), 2);
    EXPECT_FALSE(prevHashOf(store(), "b").isEmpty()) << "lines chain inside a transaction";
}

// The second insert throws during the transaction. The transaction object is destroyed during
// unwinding without a commit, which rolls back the first insert too.
TEST_F(StoreTest, AFailureInsideATransactionRollsBackTheEarlierWrites) {
    auto a = line(1, 1, 1.0, 10);
    a.saleUuid = "dup";
    try {
        auto tx = store().transaction();
        store().insertSale(a);
        store().insertSale(a);  // uniqueness error
        tx.commit();
        FAIL() << "the second line must fail";
    } catch (const db::DbError&) {
    }
    EXPECT_EQ(scalar("SELECT count(*) FROM sales"), 0);
    // Inserting the same uuid again succeeds, so no transaction was left open.
    store().insertSale(a);
    EXPECT_EQ(scalar("SELECT count(*) FROM sales"), 1) << "the store works after a rollback";
}

// --- customers, suppliers, expenses ---

TEST_F(StoreTest, CustomerSummariesFollowTheBalanceRules) {
    const auto owes = store().insertCustomer(Customer{{std::nullopt, "Owes", "", "", 1}});
    const auto nearly = store().insertCustomer(Customer{{std::nullopt, "Nearly", "", "", 1}});
    const auto over = store().insertCustomer(Customer{{std::nullopt, "Over", "", "", 1}});
    store().insertCustomer(Customer{{std::nullopt, "Aaron", "", "", 1}});  // no entries
    // Due dates are set a day before the fixture clock, so they count as past due.
    const std::int64_t yesterday = now_ - 86'400'000;
    auto entry = [&](std::int64_t c, const char* type, double usd, std::optional<std::int64_t> due,
                     std::int64_t ts) {
        store().insertCreditEntry(
            CreditEntry{std::nullopt, c, type, usd, "USD", 1.0, "", {}, {}, due, ts});
    };
    // Owes: 20 + 5 - 5 = 20. Its oldest due is yesterday, the earlier of its two dates, and its
    // last activity is at 30.
    entry(owes, "SALE", 20.0, yesterday + 5, 10);
    entry(owes, "SALE", 5.0, yesterday, 20);
    entry(owes, "VOID", 5.0, std::nullopt, 30);
    entry(nearly, "SALE", 10.0, yesterday, 10);
    // Nearly: 10 - 9.999 leaves 0.001, which the test expects to count as neither owing nor
    // overdue.
    entry(nearly, "PAYMENT", 9.999, std::nullopt, 40);
    entry(over, "SALE", 1.0, std::nullopt, 10);
    entry(over, "PAYMENT", 3.0, std::nullopt, 50);

    // Summaries are ordered by balance from highest to lowest: 20, 0.001, 0, then -2.
    const auto summaries = store().getCustomerSummaries();
    ASSERT_EQ(summaries.size(), 4);
    EXPECT_EQ(summaries[0].customer.name, "Owes");
    EXPECT_DOUBLE_EQ(summaries[0].balance, 20.0);
    EXPECT_EQ(summaries[0].oldestDue, yesterday);
    EXPECT_EQ(summaries[0].lastActivity, 30);
    EXPECT_TRUE(summaries[0].isOverdue(now_));
    EXPECT_EQ(summaries[1].customer.name, "Nearly");
    EXPECT_FALSE(summaries[1].isOwing());
    EXPECT_FALSE(summaries[1].isOverdue(now_));
    EXPECT_EQ(summaries[2].customer.name, "Aaron");
    EXPECT_EQ(summaries[2].balance, 0.0);
    EXPECT_FALSE(summaries[2].lastActivity);
    EXPECT_FALSE(summaries[2].oldestDue);
    EXPECT_EQ(summaries[3].customer.name, "Over");
    EXPECT_DOUBLE_EQ(summaries[3].balance, -2.0);
    // The total is 20 exactly, so neither the 0.001 balance nor Over's -2 is added into it.
    EXPECT_DOUBLE_EQ(store().getTotalOwedToUs(), 20.0);
}

TEST_F(StoreTest, CustomersAreDeletedOnlyWithoutEntries) {
    Customer c{{std::nullopt, "Tino", "077", "", 123}};
    const auto id = store().insertCustomer(c);
    const auto entry = store().insertCreditEntry(
        CreditEntry{std::nullopt, id, "SALE", 1.0, "USD", 1.0, "", {}, {}, {}, 1});
    // Deletion is refused while the customer has any credit entry.
    EXPECT_FALSE(store().deleteCustomerIfEmpty(id));
    store().deleteCreditEntry(entry);
    c.id = id;
    c.name = "Tinotenda";
    c.createdAt = 999;
    store().updateCustomer(c);
    EXPECT_EQ(store().getCustomer(id)->name, "Tinotenda");
    // updateCustomer keeps the stored creation time 123 and ignores the 999 passed in.
    EXPECT_EQ(store().getCustomer(id)->createdAt, 123) << "creation time never changes";
    EXPECT_TRUE(store().deleteCustomerIfEmpty(id));
    EXPECT_FALSE(store().getCustomer(id));
}

TEST_F(StoreTest, CreditEntriesAreNewestFirstAndRangesHalfOpen) {
    const auto id = store().insertCustomer(Customer{{std::nullopt, "T", "", "", 1}});
    // Ids 1 to 4 get timestamps 100, 300, 300 and 200.
    for (std::int64_t ts : {100, 300, 300, 200})
        store().insertCreditEntry(
            CreditEntry{std::nullopt, id, "SALE", 1.0, "USD", 1.0, "", {}, {}, {}, ts});
    const auto entries = store().getCreditEntries(id);
    ASSERT_EQ(entries.size(), 4);
    // Newest first, and the tie at 300 is broken by the higher id, so id 3 comes before id 2.
    EXPECT_EQ(entries[0].id, 3);
    EXPECT_EQ(entries[1].id, 2);
    EXPECT_EQ(entries[3].timestamp, 100);
    // [100, 300) holds the entries at 100 and 200.
    EXPECT_EQ(store().getCreditEntriesBetween(100, 300).size(), 2);
}

TEST_F(StoreTest, SupplierPaymentWritesAnExpenseAndDeletingTheEntryRemovesIt) {
    Supplier s{{std::nullopt, "Delta Wholesale", "", "", 1}};
    s.id = store().insertSupplier(s);
    store().insertSupplierEntry(
        SupplierEntry{std::nullopt, *s.id, "PURCHASE", 100.0, "USD", 1.0, "maize", {}, 10});
    // A payment of 40 also writes an expense of 40 in the "Stock / Goods" category, linked to the
    // payment entry through its expenseId.
    store().insertSupplierPayment({s, 40.0, "ZAR", 18.5, "part payment", 20});

    const auto expenses = store().getExpenses();
    ASSERT_EQ(expenses.size(), 1);
    EXPECT_EQ(expenses[0].description, "Payment to Delta Wholesale");
    EXPECT_EQ(expenses[0].category, "Stock / Goods");
    EXPECT_EQ(expenses[0].amountUsdEquiv, 40.0);
    EXPECT_EQ(expenses[0].rateAtEntry, 18.5);

    const auto summary = store().getSupplierSummaries().first();
    // 100 purchased minus 40 paid leaves 60 owed.
    EXPECT_DOUBLE_EQ(summary.owed, 60.0);
    EXPECT_EQ(summary.lastPurchase, 10);
    EXPECT_DOUBLE_EQ(store().getTotalWeOwe(), 60.0);

    const auto payment = store().getSupplierEntries(*s.id).first();
    EXPECT_EQ(payment.type, "PAYMENT");
    EXPECT_EQ(payment.expenseId, expenses[0].id);
    EXPECT_FALSE(store().deleteSupplierIfEmpty(*s.id));
    // Deleting the payment entry also deletes its linked expense.
    store().deleteSupplierEntry(payment);
    EXPECT_TRUE(store().getExpenses().isEmpty());

    // Deleting the expense from the expenses list leaves the supplier entry.
    store().insertSupplierPayment({s, 5.0, "USD", 1.0, "", 30});
    store().deleteExpense(store().getExpenses().first().id.value());
    // The new payment sits beside the original purchase, so the supplier has two entries.
    EXPECT_EQ(store().getSupplierEntries(*s.id).size(), 2);
}

TEST_F(StoreTest, ExpensesListTheLatest200) {
    {
        auto tx = store().transaction();
        // 250 expenses with timestamps 0 to 249.
        for (int i = 0; i < 250; ++i)
            store().insertExpense(Expense{std::nullopt, "e", std::nullopt, "USD", 1.0, 1.0, i});
        tx.commit();
    }
    const auto latest = store().getExpenses();
    ASSERT_EQ(latest.size(), 200);
    // The latest 200, newest first, run from 249 down to 50.
    EXPECT_EQ(latest.first().timestamp, 249);
    EXPECT_EQ(latest.last().timestamp, 50);
    // The range is half-open, so [0, 10) holds 10 expenses.
    EXPECT_EQ(store().getExpensesBetween(0, 10).size(), 10);
}

}  // namespace
}  // namespace kestrava
