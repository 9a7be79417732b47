// Sync files that try to break the importer, the store behind it, or the disk under the saves.
#include "app/services/sync/sync_stream.h"

#include "sync_fixture.h"

#include <QBuffer>
#include <QFile>

#include <sys/resource.h>
#include <csignal>

using namespace kestrava;
using kestrava::testing::SyncFixture;

namespace {

// A hand-written sale element with prev_hash null and no voided member. extra is inserted before
// the closing brace, so a test can append optional members such as ",\"voided\":1".
QByteArray saleJson(const QString& uuid, std::int64_t productId, const QByteArray& extra = {}) {
    return "{\"sale_uuid\":\"" + uuid.toUtf8() +
           "\",\"product_id\":" + QByteArray::number(productId) +
           ",\"qty\":1,\"currency_used\":\"USD\",\"rate_at_sale\":1.0,\"total_usd_equiv\":1.5,"
           "\"ecocash_code\":\"CASH\",\"timestamp\":10,\"cashier_id\":2,\"prev_hash\":null,"
           "\"synced\":0" +
           extra + "}";
}

class SyncFaultsTest : public SyncFixture {
  protected:
    void SetUp() override {
        SyncFixture::SetUp();
        secrets.write("sync_key_hex", QString::fromLatin1(key().toHex()));
    }
    QByteArray seal(const QByteArray& json) { return sealPayload(json, key()); }
    // Runs a query returning one integer, for example a row count, and returns its first column.
    std::int64_t count(const char* sql) {
        auto s = store.database().prepare(sql);
        s.step();
        return s.int64(0);
    }
};

TEST_F(SyncFaultsTest, ASaleTwiceInOneFileCountsAndIsListedOnce) {
    const auto bread = addProduct("Bread");
    const QByteArray sale = saleJson("u-1", bread);
    auto sync = service();
    // The same element appears twice in one sealed file.
    const auto result = sync.importSalesFromBytes(seal("{\"sales\":[" + sale + "," + sale + "]}"));
    ASSERT_FALSE(result.errorMessage) << result.errorMessage->toStdString();
    EXPECT_EQ(result.importedCount, 1);
    EXPECT_EQ(result.ack().toList(), QStringList{"u-1"});
    EXPECT_EQ(SyncService::salesMessage(result), "1 sale(s) imported.");

    // A later file holding it twice: already here, named once.
    const auto again = sync.importSalesFromBytes(seal("{\"sales\":[" + sale + "," + sale + "]}"));
    // The duplicate pair is counted once as already present, and the uuid appears once in the
    // acknowledgement.
    EXPECT_EQ(again.alreadyPresentCount, 1);
    EXPECT_EQ(again.ack().toList(), QStringList{"u-1"});
    EXPECT_EQ(count("SELECT count(*) FROM sales"), 1);
}

TEST_F(SyncFaultsTest, ASaleWithoutAVoidedMemberIsNotVoided) {
    // u-1 has no voided member, and u-2 adds voided 1 with a reason.
    const QByteArray json = "{\"sales\":[" + saleJson("u-1", 1) + "," +
                            saleJson("u-2", 1, ",\"voided\":1,\"void_reason\":\"x\"") + "]}";
    const SyncPayload payload = parseSyncPayload(json);
    ASSERT_EQ(payload.sales.size(), 2u);
    ASSERT_TRUE(payload.sales[0] && payload.sales[1]);
    EXPECT_FALSE(payload.sales[0]->voided);
    EXPECT_TRUE(payload.sales[1]->voided);
}

// --- nesting ---

struct DeepCase {
    // before and after wrap the bracket nesting so that it sits where a value is expected: inside
    // the ack list, as a sale member, or as a product name.
    const char* name;
    QByteArray before;
    QByteArray after;
};

// gtest prints the case name instead of dumping the byte arrays.
void PrintTo(const DeepCase& c, std::ostream* os) {
    *os << c.name;
}

class DeepPayloadTest : public SyncFaultsTest, public ::testing::WithParamInterface<DeepCase> {
  protected:
    QByteArray deep(int levels) const {
        // For example, deep(2) gives before + "[[1]]" + after.
        return GetParam().before + QByteArray(levels, '[') + "1" + QByteArray(levels, ']') +
               GetParam().after;
    }
};

TEST_P(DeepPayloadTest, IsRefusedAsNotAValidSyncFileInEveryReader) {
    addProduct("Bread");
    // 200000 levels of nesting are sealed, and both import routes must refuse the file with the
    // not-valid message.
    const QByteArray file = seal(deep(200'000));
    auto sync = service();
    const ImportResult viaMenu = sync.importFileBytes(file);
    EXPECT_EQ(viaMenu.kind, ImportKind::error);
    EXPECT_EQ(viaMenu.message, QString::fromUtf8(kSyncNotValidFile));
    const SalesImportResult viaImport = sync.importSalesFromBytes(file);
    EXPECT_EQ(viaImport.errorMessage.value_or(""), QString::fromUtf8(kSyncNotValidFile));
    EXPECT_THROW(parseSyncPayload(deep(2)), SyncPayloadError)
        << "a level or two more than a payload has";
    // Neither route added a sale.
    EXPECT_EQ(count("SELECT count(*) FROM sales"), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Payloads, DeepPayloadTest,
    ::testing::Values(
        DeepCase{"AckUuid", "{\"acked_sale_uuids\":[\"a\",", "]}"},
        DeepCase{"SaleMember", "{\"sales\":[" + saleJson("u-1", 1).chopped(1) + ",\"x\":", "}]}"},
        DeepCase{"PatchProduct", "{\"rates\":[],\"products\":[{\"id\":1,\"name\":", "}]}"}),
    [](const ::testing::TestParamInfo<DeepCase>& info) { return std::string(info.param.name); });

// --- stock patches ---

TEST_F(SyncFaultsTest, APatchProductWithoutAnIdRefusesTheWholePatch) {
    // The first product updates bread, and the second has no id.
    const auto bread = addProduct("Bread");
    const QByteArray patch =
        "{\"products\":[{\"id\":" + QByteArray::number(bread) +
        ",\"name\":\"Bread\",\"retail_price_usd\":2.0,\"qty_stock\":5},"
        "{\"name\":\"Milk\",\"retail_price_usd\":1.0,\"qty_stock\":3}],\"rates\":[]}";
    const ImportResult result = service().importFileBytes(seal(patch));
    EXPECT_EQ(result.kind, ImportKind::error);
    EXPECT_EQ(result.message, QString::fromUtf8(kSyncBadPatch));
    const auto products = store.getProducts();
    ASSERT_EQ(products.size(), 1);
    // Bread keeps the price addProduct gave it, 1.5, not the patched 2.0, so even the valid
    // product in the refused patch was not written.
    EXPECT_EQ(products[0].retailPriceUsd, 1.5);
}

TEST_F(SyncFaultsTest, APatchWhoseRatesFailToWriteLeavesTheOldCatalogue) {
    addProduct("Bread");
    addProduct("Milk");
    // The trigger makes every rate insert abort with the given text, whatever the products held.
    store.database().exec(
        "CREATE TRIGGER rates_fail BEFORE INSERT ON rates BEGIN SELECT RAISE(ABORT, 'rates are "
        "locked'); END");
    const QByteArray patch =
        "{\"products\":[{\"id\":9,\"name\":\"Salt\",\"retail_price_usd\":0.5,\"qty_stock\":1}],"
        "\"rates\":[{\"currency\":\"ZAR\",\"rate\":19.0,\"set_at\":1}]}";
    const ImportResult result = service().importFileBytes(seal(patch));
    EXPECT_EQ(result.kind, ImportKind::error);
    // The database's own message reaches the user's message.
    EXPECT_TRUE(result.message.contains("rates are locked")) << result.message.toStdString();
    QStringList names;
    for (const Product& p : store.getProducts()) names << p.name;
    // Salt (id 9) was not added, and the original two products are still present.
    EXPECT_EQ(names, (QStringList{"Bread", "Milk"}));
}

// --- the container, read a piece at a time ---

// A sealed file whose decrypted last byte is `last`: counter mode is XOR, so flipping a cipher
// byte flips the same plain byte.
QByteArray withLastPlainByte(const QByteArray& key, char last) {
    // The sealed output is Base64. Decoding it gives the cipher bytes, whose last byte lines up
    // with the last plain byte.
    QByteArray cipher = QByteArray::fromBase64(sealPayload(QByteArray(16, 'x'), key));
    // XOR with 0x10 and then with last changes the decrypted last byte from 0x10 to last. So the
    // original last plain byte must be 0x10, a full block of padding after the 16 bytes of 'x'.
    cipher[cipher.size() - 1] = static_cast<char>(cipher.back() ^ 0x10 ^ last);
    return cipher.toBase64();
}

TEST_F(SyncFaultsTest, APaddingThatDoesNotCheckIsRefusedWholeAndStreamed) {
    // The values 0x00 and 0x11 lie outside 1..16. 0x02 is in range but disagrees with the 0x10
    // bytes before it. All three must be refused.
    for (const char last : {'\x00', '\x11', '\x02'}) {
        const QByteArray file = withLastPlainByte(key(), last);
        EXPECT_THROW(openPayload(file, key()), SyncOpenError) << int(last);
        QBuffer buffer;
        buffer.setData(file);
        buffer.open(QIODevice::ReadOnly);
        // The streaming reader checks the padding when it is built, not only when the data is
        // read.
        EXPECT_THROW(SealedReader(buffer, key()), SyncOpenError) << int(last);
        EXPECT_EQ(service().importSalesFromBytes(file).errorMessage.value_or(""),
                  QString::fromUtf8(kSyncCannotRead));
    }
}

TEST_F(SyncFaultsTest, TheStreamGivesExactlyTheTextOpenedWhole) {
    // Sizes around the cipher blocks and the reader's pieces, malformed UTF-8 included.
    for (const int size : {0, 1, 15, 16, 17, 262'143, 262'145, 700'001}) {
        QByteArray plain(size, 'a');
        // A 0xff byte every 9973 bytes, starting at 7, makes the text invalid UTF-8 in several
        // pieces for the larger sizes.
        for (int i = 7; i < size; i += 9973) plain[i] = '\xff';
        // A trailing newline after the Base64 must be accepted by both readers.
        const QByteArray file = seal(plain) + "\n";
        QBuffer buffer;
        buffer.setData(file);
        buffer.open(QIODevice::ReadOnly);
        SealedReader reader(buffer, key());
        EXPECT_EQ(reader.plainSize(), size);
        std::string streamed;
        for (int c = reader.sbumpc(); c != std::char_traits<char>::eof(); c = reader.sbumpc())
            streamed.push_back(static_cast<char>(c));
        // The stream is compared with the whole text after a QString round trip, so it must
        // replace invalid UTF-8 exactly as QString::fromUtf8 does.
        EXPECT_EQ(QByteArray::fromStdString(streamed),
                  QString::fromUtf8(openPayload(file, key())).toUtf8())
            << size;
    }
}

// Makes every file write beyond `bytes` fail, as a full disk does, for the life of the object.
class FileSizeLimit {
  public:
    // The old limit is saved so the destructor can restore it. SIGXFSZ is ignored so that a write
    // past the limit fails with an error instead of ending the process.
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &old_);
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit tight = old_;
        tight.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &tight);
    }
    // Restores the limit and the signal handler in that order, and is reached even when the save
    // throws.
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, previous_);
    }

  private:
    rlimit old_{};
    void (*previous_)(int) = nullptr;
};

TEST_F(SyncFaultsTest, TheStreamedSealIsExactlyTheWholeSeal) {
    // Sizes around the cipher blocks, the Base64 groups and the writer's pieces, written in
    // pieces of uneven sizes.
    for (const int size : {0, 1, 2, 15, 16, 17, 262'143, 262'145, 700'001}) {
        QByteArray plain(size, 'a');
        for (int i = 0; i < size; i += 13) plain[i] = static_cast<char>(i % 251);
        QBuffer sink;
        sink.open(QIODevice::WriteOnly);
        SealedWriter writer(sink, key());
        // The piece sizes cycle through 1, 7, 4096 and 100003. std::min cuts the last piece to
        // what remains, so for size 17 the pieces are 1, 7 and 9.
        const int pieces[] = {1, 7, 4096, 100'003};
        for (int pos = 0, i = 0; pos < size; ++i) {
            const int n = std::min(pieces[i % 4], size - pos);
            writer.write(QByteArrayView(plain).sliced(pos, n));
            pos += n;
        }
        ASSERT_TRUE(writer.finish());
        // The streamed result must be byte-identical to sealPayload on the whole input.
        EXPECT_EQ(sink.data(), seal(plain)) << size;
    }
}

TEST_F(SyncFaultsTest, AnAckListOfAnySizeIsWrittenAsTheSameAcknowledgement) {
    // A tiny memory limit makes the list spill to its temporary file almost at once.
    AckList spilled(64);
    QStringList uuids;
    for (int i = 0; i < 2000; ++i) {
        // Every 500th uuid, starting at 7, gains a quote, a backslash, a non-ASCII letter and a
        // newline, so escaping is checked in spilled entries too.
        const QString uuid = QStringLiteral("u-%1").arg(i) + (i % 500 == 7 ? QString::fromUtf8("\"\\é\n") : "");
        uuids << uuid;
        spilled.append(uuid);
    }
    EXPECT_EQ(spilled.size(), 2000);
    EXPECT_EQ(spilled.toList(), uuids);
    auto sync = service();
    const auto path = sync.exportAckFile(spilled, "Owner");
    ASSERT_TRUE(path);
    QFile f(*path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The list, spilled or not, must produce exactly the text ackPayloadJson gives for the same
    // uuids.
    EXPECT_EQ(openPayload(f.readAll(), key()), ackPayloadJson(uuids));

    // A full disk under the sync folder: nothing under the name, the folder named.
    ASSERT_TRUE(QFile::remove(*path));
    ui.readyFiles.clear();
    try {
        // A 16 KiB file size cap lets the sealed list start to be written but not finish.
        FileSizeLimit limit(16 * 1024);
        sync.exportAckFile(spilled, "Owner");
        ADD_FAILURE() << "the save must fail";
    } catch (const std::runtime_error& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QDir::toNativeSeparators(syncFolder()))) << e.what();
    }
    EXPECT_TRUE(ui.readyFiles.isEmpty());
    // No partial file is left in the folder, and nothing is announced as ready.
    EXPECT_TRUE(QDir(syncFolder()).entryList(QDir::Files).isEmpty());
}

TEST_F(SyncFaultsTest, AStreamedSalesFileThatTurnsOutBrokenAddsNothing) {
    const auto bread = addProduct("Bread");
    const QByteArray broken =
        "{\"sales\":[" + saleJson("u-1", bread) + "," + saleJson("u-2", bread) + ",{";
    const auto result = service().importSalesFromBytes(seal(broken));
    EXPECT_EQ(result.errorMessage.value_or(""), QString::fromUtf8(kSyncNotValidFile));
    EXPECT_EQ(count("SELECT count(*) FROM sales"), 0);
}

// --- a damaged database ---

TEST_F(SyncFaultsTest, ADamagedDatabaseIsNotWrittenTo) {
    // 3000 sales make the database span many pages.
    const auto bread = addProduct("Bread");
    {
        auto tx = store.transaction();
        for (int i = 0; i < 3000; ++i) {
            SaleRecord s;
            s.productId = bread;
            s.qty = 1;
            s.currencyUsed = "USD";
            s.ecocashCode = "CASH";
            s.timestamp = 1000 + i;
            store.insertSale(s);
        }
        tx.commit();
    }
    // The checkpoint moves the write-ahead log into the main file, so the damage below hits pages
    // the database actually reads.
    store.database().exec("PRAGMA wal_checkpoint(TRUNCATE)");
    const std::int64_t before = count("SELECT count(*) FROM sales");
    {
        QFile f(store.path());
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // The position is rounded to a page boundary near the middle: a 409600-byte file gives
        // 409600 / 4096 = 100, then 50, then offset 204800.
        f.seek((f.size() / 4096 / 2) * 4096);
        f.write(QByteArray(64, '\x5a'));
    }
    const auto result =
        service().importSalesFromBytes(seal("{\"sales\":[" + saleJson("u-new", bread) + "]}"));
    ASSERT_TRUE(result.errorMessage);
    EXPECT_TRUE(result.errorMessage->contains(store.path())) << result.errorMessage->toStdString();
    // The message names the database file and says it is damaged.
    EXPECT_TRUE(result.errorMessage->contains("damaged")) << result.errorMessage->toStdString();
    EXPECT_EQ(result.importedCount, 0);
    auto s = store.database().prepare("SELECT count(*) FROM sales WHERE sale_uuid = 'u-new'");
    s.step();
    EXPECT_EQ(s.int64(0), 0);
    (void)before;
}

// --- one reader, one rule ---

struct RefusedFile {
    const char* name;
    QByteArray (*make)(const QByteArray& key);
    const char* message;
};

void PrintTo(const RefusedFile& c, std::ostream* os) { *os << c.name; }

// Seals one sale for product 1, the id the test below asserts bread receives.
QByteArray salesFile(const QByteArray& key) {
    return sealPayload("{\"sales\":[" + saleJson("u-1", 1) + "]}", key);
}

class RefusedFileTest : public SyncFaultsTest, public ::testing::WithParamInterface<RefusedFile> {};

TEST_P(RefusedFileTest, IsRefusedByEveryImportWithNothingAdded) {
    // The sale files refer to product 1, so bread must get that id for the sale to be importable.
    ASSERT_EQ(addProduct("Bread"), 1);
    const QByteArray file = GetParam().make(key());
    const ImportResult viaMenu = service().importFileBytes(file);
    EXPECT_EQ(viaMenu.kind, ImportKind::error);
    EXPECT_EQ(viaMenu.message.toStdString(), GetParam().message);
    EXPECT_EQ(service().importSalesFromBytes(file).errorMessage.value_or("").toStdString(),
              GetParam().message);
    EXPECT_EQ(count("SELECT count(*) FROM sales"), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Files, RefusedFileTest,
    ::testing::Values(
        RefusedFile{"ByteOrderMarkBeforeTheText",
                    [](const QByteArray& key) { return "\xef\xbb\xbf" + salesFile(key); }, kSyncCannotRead},
        RefusedFile{"OneCharacterLongerThanBase64",
                    [](const QByteArray& key) { return salesFile(key) + "A"; }, kSyncCannotRead},
        RefusedFile{"SalesIsAnObject",
                    [](const QByteArray& key) { return sealPayload("{\"sales\":{}}", key); }, kSyncNoSales},
        RefusedFile{"SalesIsNull",
                    [](const QByteArray& key) { return sealPayload("{\"sales\":null}", key); }, kSyncNoSales}),
    [](const ::testing::TestParamInfo<RefusedFile>& info) { return std::string(info.param.name); });

TEST_F(SyncFaultsTest, SalesInsideAPatchAreNotAdded) {
    const auto bread = addProduct("Bread");
    const QByteArray patch = "{\"sales\":[" + saleJson("u-1", bread) +
                             "],\"products\":[{\"id\":7,\"name\":\"Tea\",\"retail_price_usd\":2.0,"
                             "\"qty_stock\":3}],\"rates\":[]}";
    const ImportResult result = service().importFileBytes(seal(patch));
    // A file with both a patch and sales is taken as a patch, and its sales are ignored.
    EXPECT_EQ(result.kind, ImportKind::patch) << result.message.toStdString();
    EXPECT_EQ(count("SELECT count(*) FROM sales"), 0);
    EXPECT_EQ(count("SELECT count(*) FROM products WHERE id = 7"), 1);
}

TEST_F(SyncFaultsTest, SkippedSalesAreCountedWholeAndOnlyTheFirstFewKept) {
    addProduct("Bread");
    QList<QByteArray> sales;
    // The menu message's 15 is kSkippedShown + 5, so kSkippedShown is 10 here.
    const int unknown = SalesImportResult::kSkippedShown + 5;
    for (int i = 0; i < unknown; ++i) sales << saleJson(QStringLiteral("u-%1").arg(i), 900 + i);
    // A repeat of u-0 at the end is not counted as another skip.
    sales << saleJson("u-0", 900);  // the same sale twice counts once
    for (const bool viaMenu : {false, true}) {
        const QByteArray file = seal("{\"sales\":[" + sales.join(',') + "]}");
        if (viaMenu) {
            EXPECT_EQ(service().importFileBytes(file).message.toStdString(),
                      "0 sale(s) imported, 15 skipped (unknown product).");
            continue;
        }
        const SalesImportResult r = service().importSalesFromBytes(file);
        // The count covers every skipped sale, while the stored list keeps only the first
        // kSkippedShown, in file order.
        EXPECT_EQ(r.skippedCount, unknown);
        ASSERT_EQ(r.skippedSales.size(), SalesImportResult::kSkippedShown);
        EXPECT_EQ(r.skippedSales.front().productId, 900);
        EXPECT_EQ(SyncService::salesMessage(r), "0 sale(s) imported, 15 skipped (unknown product).");
    }
}

// --- a damaged database, whatever the file ---

class DamagedStoreTest : public SyncFaultsTest, public ::testing::WithParamInterface<const char*> {
  protected:
    QByteArray fileBytes(const QString& path) {
        QFile f(path);
        // A missing file reads as empty, so a database without a -wal file still compares.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

TEST_P(DamagedStoreTest, IsRefusedWithNothingWritten) {
    const auto bread = addProduct("Bread");
    {
        auto tx = store.transaction();
        for (int i = 0; i < 3000; ++i) {
            SaleRecord s;
            s.saleUuid = QStringLiteral("u-%1").arg(i);
            s.productId = bread;
            s.qty = 1;
            s.currencyUsed = "USD";
            s.ecocashCode = "CASH";
            s.timestamp = 1000 + i;
            store.insertSale(s);
        }
        tx.commit();
    }
    store.database().exec("PRAGMA wal_checkpoint(TRUNCATE)");
    {
        QFile f(store.path());
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.seek((f.size() / 4096 / 2) * 4096);
        f.write(QByteArray(64, '\x5a'));
    }
    // The main file and its write-ahead log are captured as bytes, so any write during the failed
    // import would show as a difference.
    const QByteArray before = fileBytes(store.path()) + fileBytes(store.path() + "-wal");
    const ImportResult result = service().importFileBytes(seal(GetParam()));
    EXPECT_EQ(result.kind, ImportKind::error);
    EXPECT_TRUE(result.message.contains("damaged")) << result.message.toStdString();
    EXPECT_TRUE(fileBytes(store.path()) + fileBytes(store.path() + "-wal") == before)
        << "the database file was written to";
}

INSTANTIATE_TEST_SUITE_P(
    Payloads, DamagedStoreTest,
    ::testing::Values("{\"products\":[{\"id\":9,\"name\":\"Tea\",\"retail_price_usd\":2.0,"
                      "\"qty_stock\":3}],\"rates\":[{\"currency\":\"ZAR\",\"rate\":19.0,\"set_at\":1}]}",
                      "{\"acked_sale_uuids\":[\"u-1\",\"u-2999\"]}",
                      "{\"sales\":[{\"sale_uuid\":\"u-new\",\"product_id\":1,\"qty\":1,\"currency_used\":\"USD\","
                      "\"rate_at_sale\":1.0,\"total_usd_equiv\":1.5,\"ecocash_code\":\"CASH\",\"timestamp\":10,"
                      "\"cashier_id\":2,\"synced\":0}]}"),
    [](const ::testing::TestParamInfo<const char*>& info) {
        // The names follow the order of the three payloads above.
        return std::string(info.index == 0 ? "StockPatch" : info.index == 1 ? "Acknowledgement" : "Sales");
    });

// --- a full disk under the sync folder ---

TEST_F(SyncFaultsTest, ASaveThatCannotBeWrittenLeavesNothingAndSaysWhereAndWhy) {
    // The first pass saves into an empty folder. The second first saves "old file" under the same
    // name and then tries to replace it.
    auto sync = service();
    const QString name = "Kestrava_Patch_x.ksv";
    const QByteArray big(200'000, 'A');
    for (const bool replacing : {false, true}) {
        if (replacing) sync.shareAsFile("old file", name);
        ui.readyFiles.clear();
        try {
            // A 64 KiB cap makes the 200000-byte save fail partway through.
            FileSizeLimit limit(64 * 1024);
            sync.shareAsFile(big, name);
            ADD_FAILURE() << "the save must fail";
        } catch (const std::runtime_error& e) {
            const QString message = QString::fromUtf8(e.what());
            EXPECT_TRUE(message.contains(QDir::toNativeSeparators(syncFolder()))) << e.what();
            EXPECT_TRUE(message.contains(name)) << e.what();
            // The error carries a real reason from the system, not a generic one.
            EXPECT_FALSE(message.contains("Unknown error")) << e.what();
        }
        EXPECT_TRUE(ui.readyFiles.isEmpty()) << "nothing is announced as ready";
        const QStringList left = QDir(syncFolder()).entryList(QDir::Files);
        if (replacing) {
            // When replacing, the earlier file survives under its name with its old content, and
            // no temporary file is left beside it.
            EXPECT_EQ(left, QStringList{name});
            QFile f(QDir(syncFolder()).filePath(name));
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_EQ(f.readAll(), "old file") << "the earlier file is kept whole";
        } else {
            EXPECT_TRUE(left.isEmpty()) << left.join(", ").toStdString();
        }
    }
}

TEST_F(SyncFaultsTest, SavedSyncFilesAreReadableByTheOwnerOnly) {
    const QString path = service().shareAsFile("x", "Kestrava_Ack_x.ksv");
    const auto others = QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup |
                        QFileDevice::WriteOther;
    // The file must carry no read or write bits for the group or for others.
    EXPECT_EQ((QFileInfo(path).permissions() & others).toInt(), 0);
}

// --- the passphrase ---

TEST(SyncKeyVector, ANonAsciiPassphraseIsDerivedFromItsUtf8Bytes) {
    // python3: hashlib.pbkdf2_hmac("sha256", "café".encode("utf-8"),
    //                              b"kestrava-pair-bridgeword-v2", 100000, 32).hex()
    EXPECT_EQ(KeyManager::deriveKey(QString::fromUtf8("caf\u00e9")).toHex(),
              "ceb1d9212883f3e13b93ac5ff8e7895858f2b1d4604aef57a08d044bd75a44ec");
}

}  // namespace
