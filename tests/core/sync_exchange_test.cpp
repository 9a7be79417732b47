/*
 * Checks the sync exchange between devices: the exact JSON text of sales, stock patch and
 * acknowledgement payloads, how the parser type-checks fields and picks a payload kind from its
 * top-level keys, and the service that seals exports into files and imports the file placed in
 * ui.file. In the round trip shown here, a till exports its unsynced sales, the owner imports
 * them, and the owner's acknowledgement file, once imported back, stops those sales from
 * travelling again. The SyncExchangeTest fixture adds the stored sync key, a controllable clock
 * and preferences holding last_sync_at_ms. Import cases are run through both pickAndImportFile and
 * importSalesFromFile, and failed imports must leave the database as it was.
 */
#include "app/platform/preferences.h"
#include "app/services/safety/journal_check.h"

#include "sync_fixture.h"

#include <QFile>

using namespace kestrava;
using kestrava::testing::kSyncNow;
using kestrava::testing::SyncFixture;

namespace {

// A sale with every optional field filled in, used as the base for most sale tests. ExactTexts
// pins its serialized form, so any change here must be mirrored in that expected string.
SaleRecord sampleSale() {
    SaleRecord s;
    s.saleUuid = "11111111-2222-4333-8444-555555555555";
    s.productId = 3;
    s.qty = 2;
    s.currencyUsed = "ZAR";
    s.rateAtSale = 18.5;
    s.totalUsdEquiv = 2.5;
    s.ecocashCode = "CASH";
    s.timestamp = 1741338300000;
    s.cashierId = 2;
    s.prevHash = "ab";
    s.voided = true;
    // A quote, a newline and a non-ASCII letter make the JSON writer escape all three, while the
    // UTF-8 bytes go out unescaped.
    s.voidReason = QString::fromUtf8("Wrong \"item\"\n\u00e9");
    s.voidedAt = 1741338400000;
    return s;
}

// A sale element as the other device writes it.
QByteArray saleJson(const QString& uuid, std::int64_t productId, std::int64_t qty = 1) {
    SaleRecord s = sampleSale();
    s.saleUuid = uuid;
    s.productId = productId;
    s.qty = qty;
    // Clearing the void fields makes the element a plain sale, so the only differences between
    // elements are the uuid, product and quantity.
    s.voided = false;
    s.voidReason.reset();
    s.voidedAt.reset();
    const QByteArray one = salesPayloadJson({s});
    // The prefix {"sales":[ is 10 bytes and the suffix ]} is 2, so mid(10, size - 12) leaves
    // exactly the one element object.
    return one.mid(10, one.size() - 12);  // strip {"sales":[ and ]}
}

QByteArray salesFile(const QList<QByteArray>& elements) {
    // Elements are joined as raw bytes without parsing, so a test can put malformed or non-object
    // elements such as "7" into an otherwise valid file.
    return "{\"sales\":[" + elements.toList().join(',') + "]}";
}

class SyncExchangeTest : public SyncFixture {
protected:
    void SetUp() override {
        SyncFixture::SetUp();
        // With the key already in the secret store, imports open files without asking for a
        // passphrase. The tests that remove it reach the passphrase path.
        secrets.write("sync_key_hex", QString::fromLatin1(key().toHex()));
    }
    QByteArray seal(const QByteArray& json) { return sealPayload(json, key()); }
    // EXPECT_TRUE is used rather than ASSERT_TRUE because gtest's ASSERT macros only compile in
    // functions that return void.
    QByteArray readSealed(const QString& path) {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
        return openPayload(f.readAll(), key());
    }
    int salesCount() {
        // Counts rows in the table directly, so the figure does not depend on any filtering
        // getSales might apply.
        auto st = store.database().prepare("SELECT COUNT(*) FROM sales");
        st.step();
        return static_cast<int>(st.int64(0));
    }
    QList<std::int64_t> productIds() {
        QList<std::int64_t> ids;
        // value_or(-1) makes a product without an id show up as -1 instead of being dropped.
        // Sorting then makes the list independent of the store's return order.
        for (const Product& p : store.getProducts()) ids.append(p.id.value_or(-1));
        std::sort(ids.begin(), ids.end());
        return ids;
    }
};

}  // namespace

// The expected texts fix the member order and show several rules: absent optionals are written as
// null, booleans as 0 or 1, synced is written as 0 even though it was never set, and doubles keep
// a ".0" (2.0, 27.0). A tiny value goes out in exponent form (1e-7).
TEST(SyncPayloads, ExactTexts) {
    EXPECT_EQ(salesPayloadJson({sampleSale()}),
              QByteArray("{\"sales\":[{\"sale_uuid\":\"11111111-2222-4333-8444-555555555555\","
                         "\"product_id\":3,\"qty\":2,\"currency_used\":\"ZAR\",\"rate_at_sale\":18.5,"
                         "\"total_usd_equiv\":2.5,\"ecocash_code\":\"CASH\",\"timestamp\":1741338300000,"
                         "\"cashier_id\":2,\"prev_hash\":\"ab\",\"synced\":0,\"voided\":1,"
                         "\"void_reason\":\"Wrong \\\"item\\\"\\n\xc3\xa9\",\"voided_at\":1741338400000,"
                         "\"sale_group_id\":null}]}"));
    // An empty list still writes the sales member with an empty array rather than leaving it out.
    EXPECT_EQ(salesPayloadJson({}), "{\"sales\":[]}");

    Product p;
    p.id = 1;
    p.name = QString::fromUtf8("Caf\u00e9 \\ 1kg");
    p.retailPriceUsd = 2.0;
    // A negative stock figure is written as it stands. Product q never sets qtyStock, and it comes
    // out as 0.
    p.qtyStock = -3;
    Product q;
    q.id = 7;
    q.name = "Tea";
    q.costPriceUsd = 0.1;
    q.retailPriceUsd = 1e-7;
    q.barcode = "600123";
    q.lowStockThreshold = 4;
    q.expiryDate = 1767225600000;
    EXPECT_EQ(patchPayloadJson({p, q}, {ExchangeRate{"ZAR", 18.5, 5}, ExchangeRate{"ZiG", 27.0, 6}}),
              QByteArray("{\"products\":[{\"id\":1,\"name\":\"Caf\xc3\xa9 \\\\ 1kg\",\"cost_price_usd\":null,"
                         "\"retail_price_usd\":2.0,\"qty_stock\":-3,\"barcode\":null,"
                         "\"low_stock_threshold\":null,\"expiry_date\":null},{\"id\":7,\"name\":\"Tea\","
                         "\"cost_price_usd\":0.1,\"retail_price_usd\":1e-7,\"qty_stock\":0,"
                         "\"barcode\":\"600123\",\"low_stock_threshold\":4,\"expiry_date\":1767225600000}],"
                         "\"rates\":[{\"currency\":\"ZAR\",\"rate\":18.5,\"set_at\":5},"
                         "{\"currency\":\"ZiG\",\"rate\":27.0,\"set_at\":6}]}"));
    // Uuids are escaped like any other string: b"c becomes "b\"c".
    EXPECT_EQ(ackPayloadJson({"a", "b\"c"}), "{\"acked_sale_uuids\":[\"a\",\"b\\\"c\"]}");
}

TEST(SyncPayloads, ReadsBackWhatItWritesAndChecksTypes) {
    // Reading back the writer's own text must give a record equal to the original, void reason and
    // timestamps included.
    const SyncPayload back = parseSyncPayload(salesPayloadJson({sampleSale()}));
    ASSERT_EQ(back.kind, SyncPayload::Kind::Sales);
    ASSERT_EQ(back.sales.size(), 1u);
    ASSERT_TRUE(back.sales[0]);
    EXPECT_EQ(*back.sales[0], sampleSale());

    // Each case below changes one substring of this valid element. A bad element becomes a null
    // entry in sales, while the list keeps its length of 1, instead of making the whole payload
    // throw.
    const QByteArray good = saleJson("u1", 1);
    struct Case {
        const char* what;
        QByteArray element;
        bool valid;
    } cases[] = {
        {"integer read as real", QByteArray(good).replace("\"rate_at_sale\":18.5", "\"rate_at_sale\":18"), true},
        {"optional fields absent", QByteArray(good).replace(",\"sale_group_id\":null", ""), true},
        {"voided absent", QByteArray(good).replace("\"voided\":0,", ""), true},
        {"qty as real", QByteArray(good).replace("\"qty\":1", "\"qty\":1.0"), false},
        {"product_id missing", QByteArray(good).replace("\"product_id\":1,", ""), false},
        {"timestamp as text", QByteArray(good).replace("\"timestamp\":1741338300000", "\"timestamp\":\"1\""), false},
        {"synced missing", QByteArray(good).replace("\"synced\":0,", ""), false},
        {"prev_hash a number", QByteArray(good).replace("\"prev_hash\":\"ab\"", "\"prev_hash\":5"), false},
        {"not an object", "42", false},
    };
    for (const Case& c : cases) {
        const SyncPayload p = parseSyncPayload(salesFile({c.element}));
        ASSERT_EQ(p.sales.size(), 1u) << c.what;
        EXPECT_EQ(p.sales[0].has_value(), c.valid) << c.what;
    }
}

// Taken together, the cases show that key presence decides the kind, even when the value is null.
// Products and rates together make a patch, and they win over sales and acks. Sales wins over
// acks. Acks alone make an Ack. Rates without products, or no keys at all, are Unrecognized.
TEST(SyncPayloads, RecognitionOrder) {
    struct Case {
        const char* json;
        SyncPayload::Kind kind;
    } cases[] = {
        {R"({"sales":[],"acked_sale_uuids":[],"products":[],"rates":[]})", SyncPayload::Kind::Patch},
        {R"({"products":null,"rates":null})", SyncPayload::Kind::Patch},
        {R"({"products":[],"sales":[]})", SyncPayload::Kind::Sales},
        {R"({"acked_sale_uuids":["x"],"sales":null})", SyncPayload::Kind::Sales},
        {R"({"acked_sale_uuids":null})", SyncPayload::Kind::Ack},
        {R"({"rates":[]})", SyncPayload::Kind::Unrecognized},
        {R"({})", SyncPayload::Kind::Unrecognized},
    };
    for (const Case& c : cases) EXPECT_EQ(parseSyncPayload(c.json).kind, c.kind) << c.json;
    // Text that is not a JSON object at all, whether an array, a bare string, a truncated object,
    // plain words or nothing, throws SyncPayloadError instead of returning Unrecognized.
    for (const char* bad : {"[1,2]", "\"sales\"", "{\"sales\":[", "not json", ""})
        EXPECT_THROW(parseSyncPayload(bad), SyncPayloadError) << bad;
}

TEST_F(SyncExchangeTest, ExportsSealExactPayloadsAndRecordTheSyncTime) {
    // No export has happened yet, so there is no recorded sync time.
    EXPECT_FALSE(service().getLastSyncTime());
    const std::int64_t bread = addProduct("bread", 1.25, 4);
    const std::int64_t apple = addProduct("Apple", 0.5, 9);
    store.setRate("ZAR", 18.5);

    const auto path = service().exportProductsAndRates("Owner One");
    ASSERT_TRUE(path);
    // The file name is built from the clock's time converted to local time. The same local value
    // is what getLastSyncTime reports afterwards.
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(kSyncNow, Qt::LocalTime);
    EXPECT_EQ(QFileInfo(*path).fileName(), friendlyFilename("Patch", "Owner One", local));
    const SyncPayload patch = parseSyncPayload(readSealed(*path));
    ASSERT_EQ(patch.products.size(), 2);
    EXPECT_EQ(patch.products[0].id, apple);  // name order: capitals first
    EXPECT_EQ(patch.products[1].id, bread);
    EXPECT_EQ(patch.rates.size(), store.getRates().size());
    // The sealed file must decrypt to exactly the writer's text for the store's current products
    // and rates.
    EXPECT_EQ(readSealed(*path), patchPayloadJson(store.getProducts(), store.getRates()));
    EXPECT_EQ(service().getLastSyncTime(), local);
    EXPECT_EQ(prefs->value("last_sync_at_ms").toLongLong(), kSyncNow);

    // No acknowledgement file for nothing.
    EXPECT_FALSE(service().exportAckFile(AckList(), "Owner"));
    // Moving the clock by a minute shows that the acknowledgement export overwrites the stored
    // time with its own: kSyncNow + 60000.
    clock->advance(60'000);
    AckList uuids;
    uuids.append("u1");
    uuids.append("u2");
    const auto ack = service().exportAckFile(uuids, "Owner");
    ASSERT_TRUE(ack);
    EXPECT_EQ(readSealed(*ack), "{\"acked_sale_uuids\":[\"u1\",\"u2\"]}");
    EXPECT_EQ(prefs->value("last_sync_at_ms").toLongLong(), kSyncNow + 60'000);
}

TEST_F(SyncExchangeTest, SalesStayInEveryExportUntilAcknowledged) {
    const std::int64_t id = addProduct("Bread");
    SaleRecord s = sampleSale();
    s.productId = id;
    store.insertSale(s);
    s.saleUuid = "22222222-2222-4333-8444-555555555555";
    store.insertSale(s);

    // The export does not mark sales as synced. Two exports two minutes apart therefore hold the
    // same two sales and decrypt to identical text.
    const auto first = service().exportUnsyncedSales("Till");
    clock->advance(120'000);
    const auto second = service().exportUnsyncedSales("Till");
    ASSERT_TRUE(first && second);
    EXPECT_EQ(parseSyncPayload(readSealed(*first)).sales.size(), 2u);
    EXPECT_EQ(readSealed(*first), readSealed(*second));

    // The acknowledgement names one stored sale and one unknown uuid. The message counts both (2),
    // so it reports uuids in the file, not rows changed.
    ui.file = seal(ackPayloadJson({"22222222-2222-4333-8444-555555555555", "no-such-uuid"}));
    const ImportResult r = service().pickAndImportFile();
    EXPECT_EQ(r.kind, ImportKind::ack);
    EXPECT_EQ(r.message, "2 sale(s) confirmed as synced.");
    // Only the acknowledged sale leaves the export; the other keeps travelling until its own
    // acknowledgement arrives.
    const SyncPayload third = parseSyncPayload(readSealed(*service().exportUnsyncedSales("Till")));
    ASSERT_EQ(third.sales.size(), 1u);
    EXPECT_EQ(third.sales[0]->saleUuid, sampleSale().saleUuid);
}

// The recordsSyncTime column shows which files set the sync time: only those that decrypt and
// parse as a JSON object. That includes the unknown object and the null-sales file that is then
// refused. Files that fail earlier leave the time unset.
TEST_F(SyncExchangeTest, PickAndImportResultsAndMessages) {
    struct Case {
        const char* what;
        std::optional<QByteArray> file;
        ImportKind kind;
        QString message;
        bool recordsSyncTime;
    } cases[] = {
        {"nothing picked", std::nullopt, ImportKind::cancelled, "No file selected.", false},
        {"picture", QByteArray("\x89PNG\r\n\x1a\n\x00\x00", 10), ImportKind::error,
         QString::fromUtf8(kSyncNotSyncFile), false},
        {"text", "shopping list", ImportKind::error, QString::fromUtf8(kSyncCannotRead), false},
        {"wrong passphrase", sealPayload("{\"sales\":[]}", KeyManager::deriveKey("other")), ImportKind::error,
         QString::fromUtf8(kSyncCannotRead), false},
        {"not JSON", seal("hello"), ImportKind::error, "That file doesn't look like a valid sync file.", false},
        {"JSON array", seal("[]"), ImportKind::error, "That file doesn't look like a valid sync file.", false},
        {"unknown object", seal("{\"hello\":1}"), ImportKind::unrecognized,
         "That file wasn't recognized as a stock patch, sales, or ack file.", true},
        // The same rule as "Import Sales": a sales file without a sales array is refused.
        {"null sales", seal("{\"sales\":null}"), ImportKind::error, QString::fromUtf8(kSyncNoSales), true},
        {"null acks", seal("{\"acked_sale_uuids\":null}"), ImportKind::ack, "0 sale(s) confirmed as synced.", true},
    };
    for (const Case& c : cases) {
        // The preference is cleared before each case, so the sync-time check reflects that case
        // alone.
        prefs->remove("last_sync_at_ms");
        ui.file = c.file;
        const ImportResult r = service().pickAndImportFile();
        EXPECT_EQ(r.kind, c.kind) << c.what;
        EXPECT_EQ(r.message, c.message) << c.what;
        EXPECT_EQ(service().getLastSyncTime().has_value(), c.recordsSyncTime) << c.what;
    }

    // With no stored key and no passphrase supplied, the import stops as cancelled before the
    // file's content matters.
    secrets.remove("sync_key_hex");
    ui.passphrase.reset();
    ui.file = seal("{}");
    const ImportResult cancelled = service().pickAndImportFile();
    EXPECT_EQ(cancelled.kind, ImportKind::cancelled);
    EXPECT_EQ(cancelled.message, "No passphrase entered.");
}

TEST_F(SyncExchangeTest, PatchReplacesTheCatalogueAndSetsRatesAtLocalTime) {
    for (const char* name : {"one", "three", "four"}) addProduct(name);
    // Renumbering gives local ids 1, 3 and 4 against the file's 1, 2 and 5. The ids overlap only
    // at 1, so both replacement and removal are visible.
    store.database().exec("UPDATE products SET id = 4 WHERE name = 'four'; "
                          "UPDATE products SET id = 3 WHERE name = 'three'");
    ASSERT_EQ(productIds(), (QList<std::int64_t>{1, 3, 4}));
    Product p1;
    p1.id = 1;
    p1.name = "Sender one";
    p1.costPriceUsd = 0.75;
    p1.retailPriceUsd = 1.0;
    p1.qtyStock = 11;
    // The leading and trailing spaces are kept: the stored product must equal p1 exactly.
    p1.barcode = " 0042 ";
    Product p2 = p1;
    p2.id = 2;
    p2.name = "two";
    p2.costPriceUsd.reset();
    p2.lowStockThreshold = 3;
    Product p5 = p1;
    p5.id = 5;
    p5.name = "five";
    p5.expiryDate = 1767225600000;
    ui.file = seal(patchPayloadJson({p1, p2, p5}, {ExchangeRate{"ZAR", 18.25, 1}, ExchangeRate{"ZiG", 26.5, 2}}));
    // The clock is set to a distinct instant because rates take their set time from the clock, not
    // from the file's set_at values 1 and 2.
    clock->set(kSyncNow + 5);

    const ImportResult r = service().pickAndImportFile();
    EXPECT_EQ(r.kind, ImportKind::patch);
    EXPECT_EQ(r.message, "3 product(s) and 2 rate(s) updated.");
    QList<Product> after = store.getProducts();
    std::sort(after.begin(), after.end(), [](const Product& a, const Product& b) { return a.id < b.id; });
    // Products 3 and 4 are gone, and the stored rows carry the ids the file gave, 2 and 5, rather
    // than new local ones.
    EXPECT_EQ(after, (QList<Product>{p1, p2, p5}));
    for (const ExchangeRate& rate : store.getRates()) {
        EXPECT_EQ(rate.setAt, kSyncNow + 5) << rate.currency.toStdString();
        EXPECT_EQ(rate.rate, rate.currency == "ZAR" ? 18.25 : 26.5);
    }
}

TEST_F(SyncExchangeTest, PatchWithNoProductsKeepsTheCatalogue) {
    addProduct("kept");
    // An empty products array leaves the catalogue alone while the rate in the same file is still
    // applied.
    ui.file = seal(R"({"products":[],"rates":[{"currency":"ZAR","rate":19,"set_at":1}]})");
    const ImportResult r = service().pickAndImportFile();
    EXPECT_EQ(r.message, "0 product(s) and 1 rate(s) updated.");
    EXPECT_EQ(store.getProducts().size(), 1);
    bool found = false;
    for (const ExchangeRate& rate : store.getRates()) found |= rate.currency == "ZAR" && rate.rate == 19.0;
    EXPECT_TRUE(found);
}

TEST_F(SyncExchangeTest, MalformedPatchChangesNothing) {
    addProduct("kept");
    const QList<ExchangeRate> ratesBefore = store.getRates();
    // In the first patch the second product lacks retail_price_usd, in the second a rate is a
    // string, and in the third products is an object. Each refuses the whole patch, so the valid
    // product 9 is never added.
    for (const char* json :
         {R"({"products":[{"id":9,"name":"ok","retail_price_usd":1,"qty_stock":1},{"id":10,"name":"bad","qty_stock":1}],"rates":[]})",
          R"({"products":[{"id":9,"name":"ok","retail_price_usd":1,"qty_stock":1}],"rates":[{"currency":"ZAR","rate":"19","set_at":1}]})",
          R"({"products":{"id":9},"rates":[]})"}) {
        ui.file = seal(json);
        const ImportResult r = service().pickAndImportFile();
        EXPECT_EQ(r.kind, ImportKind::error) << json;
        EXPECT_EQ(r.message, QString::fromUtf8(kSyncBadPatch));
        ASSERT_EQ(store.getProducts().size(), 1);
        EXPECT_EQ(store.getProducts()[0].name, "kept");
        EXPECT_EQ(store.getRates().size(), ratesBefore.size());
    }
}

TEST_F(SyncExchangeTest, ImportSalesAddsKnownSkipsUnknownAndAcksEverythingPresent) {
    const std::int64_t bread = addProduct("Bread");
    // The five elements are u1 (known product), u2 (unknown product 999, qty 3), u3 (known, qty
    // 2), the bare number 7, and an object with only qty. The last two are the invalid pair.
    const QByteArray file = seal(salesFile({saleJson("u1", bread), saleJson("u2", 999, 3),
                                            saleJson("u3", bread, 2), "7", "{\"qty\":1}"}));
    ui.file = file;
    const SalesImportResult first = service().importSalesFromFile();
    EXPECT_FALSE(first.errorMessage);
    EXPECT_EQ(first.importedCount, 2);
    ASSERT_EQ(first.skippedSales.size(), 1);
    EXPECT_EQ(first.skippedSales[0].productId, 999);
    EXPECT_EQ(first.skippedSales[0].qty, 3);
    EXPECT_EQ(first.invalidCount, 2);
    // Only stored sales are acknowledged. The skipped sale and the invalid elements stay out of
    // the list, so the sender keeps them.
    EXPECT_EQ(first.ack().toList(), (QStringList{"u1", "u3"}));
    EXPECT_EQ(salesCount(), 2);
    // The owner's chain links the imported lines; the sender's hash is not kept.
    for (const SaleRecord& s : store.getSales()) EXPECT_NE(s.prevHash, std::optional<QString>("ab"));
    // The sales import does not record the sync time; the acknowledgement export does.
    EXPECT_FALSE(service().getLastSyncTime());

    // The same file again adds nothing twice, and the acknowledgement still names the sales.
    const SalesImportResult again = service().importSalesFromFile();
    EXPECT_FALSE(again.errorMessage);
    EXPECT_EQ(again.importedCount, 0);
    EXPECT_EQ(again.alreadyPresentCount, 2);
    EXPECT_EQ(again.ack().toList(), (QStringList{"u1", "u3"}));
    EXPECT_EQ(salesCount(), 2);
    EXPECT_EQ(SyncService::salesMessage(again),
              "0 sale(s) imported, 1 skipped (unknown product). 2 sale(s) were already imported. "
              "2 sale(s) were invalid and not imported.");
}

// The cases are: no file picked (no error), raw binary bytes (not a sync file), text that does not
// open with the key (cannot read), a truncated JSON object, an acknowledgement file, and a sales
// member that is null. Every one must give an empty result.
TEST_F(SyncExchangeTest, ImportSalesFailures) {
    struct Case {
        std::optional<QByteArray> file;
        std::optional<QString> error;
    } cases[] = {
        {std::nullopt, std::nullopt},
        {QByteArray("\xff\xfe\x00", 3), QString::fromUtf8(kSyncNotSyncFile)},
        {"bm90IGEgc3luYyBmaWxl", QString::fromUtf8(kSyncCannotRead)},
        {seal("{\"sales\""), QStringLiteral("That file doesn't look like a valid sync file.")},
        {seal("{\"acked_sale_uuids\":[]}"),
         QString::fromUtf8("That file doesn't contain any sales \u2014 wrong file picked?")},
        {seal("{\"sales\":null}"), QString::fromUtf8("That file doesn't contain any sales \u2014 wrong file picked?")},
    };
    for (const Case& c : cases) {
        ui.file = c.file;
        const SalesImportResult r = service().importSalesFromFile();
        EXPECT_EQ(r.errorMessage, c.error);
        // Whatever the failure, nothing is counted or acknowledged.
        EXPECT_TRUE(r.ack().isEmpty() && r.importedCount == 0 && r.skippedSales.isEmpty());
    }
    // A cancelled passphrase dialog gives the empty result.
    secrets.remove("sync_key_hex");
    ui.passphrase.reset();
    const SalesImportResult r = service().importSalesFromFile();
    EXPECT_FALSE(r.errorMessage);
    EXPECT_TRUE(r.ack().isEmpty() && r.importedCount == 0 && r.skippedSales.isEmpty());
}

TEST_F(SyncExchangeTest, SideMenuSalesImportCountsAndMakesNoAckFile) {
    const std::int64_t bread = addProduct("Bread");
    // One known product and one unknown, 404, give one import and one skip.
    ui.file = seal(salesFile({saleJson("u1", bread), saleJson("u2", 404)}));
    const ImportResult r = service().pickAndImportFile();
    EXPECT_EQ(r.kind, ImportKind::sales);
    EXPECT_EQ(r.message, "1 sale(s) imported, 1 skipped (unknown product).");
    // Importing from the side menu only reports the counts: no sync folder is created and no file
    // is announced as ready.
    EXPECT_FALSE(QDir(syncFolder()).exists());
    EXPECT_TRUE(ui.readyFiles.isEmpty());
}

TEST_F(SyncExchangeTest, DatabaseErrorRollsBackTheWholeFile) {
    const std::int64_t bread = addProduct("Bread");
    // The trigger aborts only the third line (qty 99), after two good lines were inserted. The
    // whole file must be undone.
    store.database().exec("CREATE TRIGGER refuse BEFORE INSERT ON sales WHEN NEW.qty = 99 "
                          "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    const QByteArray file = seal(salesFile({saleJson("u1", bread), saleJson("u2", bread), saleJson("u3", bread, 99)}));
    ui.file = file;
    const SalesImportResult viaScreen = service().importSalesFromFile();
    ASSERT_TRUE(viaScreen.errorMessage);
    EXPECT_TRUE(viaScreen.errorMessage->startsWith("Nothing was imported"));
    EXPECT_EQ(viaScreen.importedCount, 0);
    // Nothing is acknowledged, so the till keeps all three sales and can send them again.
    EXPECT_TRUE(viaScreen.ack().isEmpty());
    EXPECT_EQ(salesCount(), 0);

    const ImportResult viaMenu = service().pickAndImportFile();
    EXPECT_EQ(viaMenu.kind, ImportKind::error);
    EXPECT_EQ(salesCount(), 0);

    // A patch that fails half-way keeps the old catalogue and rates.
    store.database().exec("CREATE TRIGGER refuse_p BEFORE INSERT ON products WHEN NEW.name = 'bad' "
                          "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    ui.file = seal(R"({"products":[{"id":7,"name":"good","retail_price_usd":1,"qty_stock":1},)"
                   R"({"id":8,"name":"bad","retail_price_usd":1,"qty_stock":1}],)"
                   R"("rates":[{"currency":"ZAR","rate":99,"set_at":1}]})");
    EXPECT_EQ(service().pickAndImportFile().kind, ImportKind::error);
    ASSERT_EQ(store.getProducts().size(), 1);
    EXPECT_EQ(store.getProducts()[0].id, bread);
    for (const ExchangeRate& rate : store.getRates()) EXPECT_NE(rate.rate, 99.0);
}

// A sale has a positive quantity, a return a negative one, each with a total of the same sign;
// a line whose two signs disagree, or with no quantity, is neither and is never stored. A total
// of zero is a product sold at no price (or its return): it must travel, or the till would send
// it again in every file.
TEST_F(SyncExchangeTest, ALineWhoseQuantityAndTotalDisagreeIsInvalidAndNotStored) {
    const std::int64_t bread = addProduct("Bread");
    const QByteArray good = saleJson("u", bread);  // qty 1, total 2.5
    // Builds the good element with its qty and total text replaced by the given strings, so each
    // case differs only in those two numbers.
    const auto with = [&](const char* qty, const char* total) {
        return QByteArray(good)
            .replace("\"qty\":1", QByteArray("\"qty\":") + qty)
            .replace("\"total_usd_equiv\":2.5", QByteArray("\"total_usd_equiv\":") + total);
    };
    struct Case {
        const char* qty;
        const char* total;
        bool valid;
    } const cases[] = {
        {"2", "2.5", true},    {"-1", "-1.25", true}, {"-1", "1.25", false}, {"1", "-1.25", false},
        {"0", "2.5", false},   {"1", "0.0", true},    {"-1", "0", true},     {"0", "0.0", false},
        {"-1", "-0.0", true},  {"0", "-1.25", false},
    };
    for (const Case& c : cases) {
        const SyncPayload p = parseSyncPayload(salesFile({with(c.qty, c.total)}));
        ASSERT_EQ(p.sales.size(), 1u);
        EXPECT_EQ(p.sales[0].has_value(), c.valid) << c.qty << " " << c.total;

        // The table is emptied before each case so the same uuid "u" can be imported afresh.
        store.database().exec("DELETE FROM sales");
        ui.file = seal(salesFile({with(c.qty, c.total)}));
        const SalesImportResult r = service().importSalesFromFile();
        EXPECT_EQ(r.invalidCount, c.valid ? 0 : 1) << c.qty << " " << c.total;
        EXPECT_EQ(salesCount(), c.valid ? 1 : 0) << c.qty << " " << c.total;
        // An invalid line is also left out of the acknowledgement, while a valid one is
        // acknowledged.
        EXPECT_EQ(r.ack().isEmpty(), !c.valid);
    }
}

// A return travels as a line like any other: stored as it came, linked into this device's
// chain, and the stock here stays as it was (the till put its own stock back).
TEST_F(SyncExchangeTest, AReturnLineIsStoredChainedAndLeavesTheStockAlone) {
    // The product starts with 7 in stock. Importing a sale of 3 and a return of 1 must leave it at
    // 7, because imported lines never move stock here.
    const std::int64_t bread = addProduct("Bread", 1.25, 7);
    SaleRecord sold = sampleSale();
    sold.saleUuid = "sold-line";
    sold.productId = bread;
    sold.qty = 3;
    sold.totalUsdEquiv = 3.75;
    sold.voided = false;
    sold.voidReason.reset();
    sold.voidedAt.reset();
    sold.saleGroupId = "checkout-1";
    SaleRecord back = sold;
    back.saleUuid = "return-line";
    back.qty = -1;
    back.totalUsdEquiv = -1.25;
    back.timestamp = sold.timestamp + 60'000;
    back.saleGroupId = "return-1";
    ui.file = seal(salesPayloadJson({sold, back}));

    const SalesImportResult r = service().importSalesFromFile();
    EXPECT_EQ(r.importedCount, 2);
    EXPECT_EQ(r.invalidCount, 0);
    EXPECT_EQ(r.ack().toList(), (QStringList{"sold-line", "return-line"}));
    const QList<SaleRecord> stored = store.getSales();
    const auto it = std::find_if(stored.cbegin(), stored.cend(), [](const SaleRecord& s) {
        return s.saleUuid == std::optional<QString>("return-line");
    });
    ASSERT_NE(it, stored.cend());
    EXPECT_EQ(it->qty, -1);
    EXPECT_EQ(it->totalUsdEquiv, -1.25);
    EXPECT_EQ(it->currencyUsed, "ZAR");
    EXPECT_EQ(it->saleGroupId, std::optional<QString>("return-1"));
    ASSERT_EQ(store.getProducts().size(), 1);
    EXPECT_EQ(store.getProducts()[0].qtyStock, 7);
    // The journal checker reads the database file itself and must find an unbroken two-line chain
    // linking both imported lines.
    const JournalReport chain = checkSalesJournalFile(dir.filePath("kestrava.db"));
    EXPECT_TRUE(chain.intact()) << chain.text().toStdString();
    EXPECT_EQ(chain.lines, 2);
}
