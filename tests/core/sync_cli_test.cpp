// The command line's sync files against an independent implementation of the container: the
// openssl command line.
#include "app/utils/json_text.h"

#include "cli_process.h"
#include "sync_fixture.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>

#include <functional>

#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

using namespace kestrava;
using kestrava::testing::CliRun;
using kestrava::testing::SyncFixture;

namespace {

// The surrounding spaces are part of the value. keyHex hands deriveKey the same untrimmed text
// that the environment gives the command line, so the openssl checks pass only if both sides
// derive the key from identical bytes.
constexpr const char* kPassphrase = "  shared secret words ";

class SyncCliTest : public SyncFixture {
protected:
    void SetUp() override {
        SyncFixture::SetUp();
        // Every test here compares against the openssl binary, so without it on the PATH the whole
        // suite is skipped rather than failed.
        if (QStandardPaths::findExecutable("openssl").isEmpty()) GTEST_SKIP() << "openssl not installed";
        store.database();  // created before the command line opens it
    }

    QString keyHex() const {
        // Hex form of the key, as openssl's -K option takes it.
        return QString::fromLatin1(KeyManager::deriveKey(QString::fromUtf8(kPassphrase)).toHex());
    }

    // Runs the command line to completion and returns its exit code and captured output. start
    // holds the setup that is shared with tests needing two processes running at once.
    CliRun cli(const QStringList& args, bool withPassphrase = true,
               const std::function<void()>& inChild = {}, const QString& dbPath = {}) {
        QProcess p;
        start(p, args, withPassphrase, inChild, dbPath);
        return kestrava::testing::finishCli(p);
    }

    void start(QProcess& p, const QStringList& args, bool withPassphrase = true,
               const std::function<void()>& inChild = {}, const QString& dbPath = {}) {
        // Each run gets a private environment rooted in the fixture's temporary home folder. With
        // no terminal attached, the passphrase variable is the only way a run here gets a key.
        QProcessEnvironment env = kestrava::testing::privateCliEnvironment(dir.filePath("home"));
        if (withPassphrase) env.insert("KESTRAVA_SYNC_PASSPHRASE", QString::fromUtf8(kPassphrase));
        // The database path is always passed first. An empty dbPath means the fixture's own store,
        // which SetUp has already created.
        kestrava::testing::startCli(p, QStringList{"--db", dbPath.isEmpty() ? store.path() : dbPath} + args,
                                    env, inChild);
    }

    // Runs openssl enc in AES-256 CTR mode with the container's IV and single-line base64 (-a -A),
    // where mode picks -e or -d. CTR is a stream mode, so openssl adds or removes no padding and
    // the callers handle it by hand.
    QByteArray openssl(const QStringList& mode, const QByteArray& input, const QString& hexKey) {
        QProcess p;
        p.start("openssl", QStringList{"enc"} + mode +
                               QStringList{"-aes-256-ctr", "-K", hexKey, "-iv", kSyncIvHex, "-a", "-A"});
        p.write(input);
        // Closing stdin gives openssl the end of its input; without it openssl would wait until
        // the 30-second timeout.
        p.closeWriteChannel();
        p.waitForFinished(30000);
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().constData();
        return p.readAllStandardOutput();
    }
    // Decrypts a file with openssl and checks and strips the padding by hand.
    QByteArray opensslOpen(const QString& path) {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
        // The sealed file holds one base64 line with no line break, so one is appended to end that
        // line for openssl.
        QByteArray plain = openssl({"-d"}, f.readAll() + "\n", keyHex());
        // The last byte gives the pad length, and an empty result yields 0, which the range check
        // below reports as a failure. For a 20-byte payload, the last 12 bytes must each be 12.
        const int pad = plain.isEmpty() ? 0 : plain.back();
        EXPECT_TRUE(pad >= 1 && pad <= 16);
        EXPECT_EQ(plain.right(pad), QByteArray(pad, static_cast<char>(pad)));
        plain.chop(pad);
        return plain;
    }
    QString opensslSeal(const QByteArray& json, const QString& name, const QString& hexKey = {}) {
        // Pads to a whole 16-byte block as the container does. A 20-byte json gets 12 bytes of
        // value 12, and a 32-byte json gets a full block of 16s, so the padding is never empty.
        const int pad = 16 - static_cast<int>(json.size() % 16);
        const QByteArray text = openssl({"-e"}, json + QByteArray(pad, static_cast<char>(pad)),
                                        hexKey.isEmpty() ? keyHex() : hexKey);
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        // openssl ends its base64 with a line break; trimming it makes the file look like one the
        // application writes.
        f.write(text.trimmed());
        return path;
    }
};

}  // namespace

TEST_F(SyncCliTest, ExportedFilesOpenWithOpenssl) {
    Product p;
    // An accented letter and embedded quotes make the byte comparison cover UTF-8 and JSON
    // escaping.
    p.name = QString::fromUtf8("Maz\u00e9 \"Gold\"");
    p.retailPriceUsd = 12.5;
    p.qtyStock = 4;
    p.id = store.insertProduct(p);
    store.setRate("ZAR", 18.5);

    const CliRun patch = cli({"export-patch", "--user", "Owner One", "--dir", dir.filePath("out")});
    ASSERT_EQ(patch.code, 0) << patch.err.toStdString();
    const QString path = patch.out.trimmed();
    // The printed path sits in the chosen folder, and the spaces in the user name become
    // underscores in the file name.
    EXPECT_TRUE(path.startsWith(dir.filePath("out/Kestrava_Patch_")));
    EXPECT_TRUE(path.endsWith("_Owner_One.ksv"));
    // patchPayloadJson rebuilds the expected JSON from the store, so the decrypted file must match
    // it byte for byte once the hand-checked padding is removed.
    EXPECT_EQ(opensslOpen(path), patchPayloadJson(store.getProducts(), store.getRates()));

    SaleRecord s;
    s.productId = *p.id;
    s.qty = 1;
    s.currencyUsed = "USD";
    s.totalUsdEquiv = 12.5;
    s.ecocashCode = "CASH";
    s.timestamp = 5;
    s.cashierId = 2;
    store.insertSale(s);
    const CliRun sales = cli({"export-sales", "--dir", dir.filePath("out")});
    ASSERT_EQ(sales.code, 0) << sales.err.toStdString();
    // The expected payload is read after the export and still holds the sale, so exporting sales
    // leaves them unsynced.
    EXPECT_EQ(opensslOpen(sales.out.trimmed()), salesPayloadJson(store.getUnsyncedSales()));
}

TEST_F(SyncCliTest, OpensslMadeFilesImportThroughTheCommandLine) {
    Product p;
    p.name = "Bread";
    p.retailPriceUsd = 1.25;
    p.id = store.insertProduct(p);
    // The second sale names product 999, which the store lacks, and it omits prev_hash. So one
    // sale imports and one is skipped.
    const QByteArray sales =
        "{\"sales\":[{\"sale_uuid\":\"u-1\",\"product_id\":" + QByteArray::number(*p.id) +
        ",\"qty\":2,\"currency_used\":\"USD\",\"rate_at_sale\":1.0,\"total_usd_equiv\":2.5,"
        "\"ecocash_code\":\"CASH\",\"timestamp\":10,\"cashier_id\":2,\"prev_hash\":null,\"synced\":0},"
        "{\"sale_uuid\":\"u-2\",\"product_id\":999,\"qty\":3,\"currency_used\":\"ZAR\",\"rate_at_sale\":18.5,"
        "\"total_usd_equiv\":2.5,\"ecocash_code\":\"CASH\",\"timestamp\":11,\"cashier_id\":2,\"synced\":0}]}";
    const QString file = opensslSeal(sales, "sales.ksv");

    const CliRun run = cli({"import-sales", file, "--user", "Owner", "--dir", dir.filePath("acks")});
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    const QStringList lines = run.out.trimmed().split('\n');
    ASSERT_EQ(lines.size(), 3) << run.out.toStdString();
    EXPECT_EQ(lines[0], "1 sale(s) imported, 1 skipped (unknown product).");
    // The skipped line shows the sale in its own currency: total_usd_equiv 2.5 times rate_at_sale
    // 18.5 gives ZAR 46.25.
    EXPECT_EQ(lines[1], QString::fromUtf8("\u2022 product #999, qty 3, ZAR 46.25"));
    // The third line is the path of the acknowledgement file, which lists only the imported sale.
    EXPECT_EQ(opensslOpen(lines[2]), "{\"acked_sale_uuids\":[\"u-1\"]}");

    // The same file again: nothing added twice, the acknowledgement still names the sale.
    const CliRun again = cli({"import-sales", file, "--dir", dir.filePath("acks")});
    ASSERT_EQ(again.code, 0) << again.err.toStdString();
    EXPECT_TRUE(again.out.startsWith("0 sale(s) imported, 1 skipped (unknown product). 1 sale(s) were "
                                     "already imported."));
    EXPECT_EQ(opensslOpen(again.out.trimmed().split('\n').last()), "{\"acked_sale_uuids\":[\"u-1\"]}");
    EXPECT_EQ(store.getSales().size(), 1);

    // Importing the acknowledgement marks u-1 as synced, so no unsynced sales remain.
    const CliRun ack = cli({"import", opensslSeal("{\"acked_sale_uuids\":[\"u-1\"]}", "ack.ksv")});
    EXPECT_EQ(ack.code, 0);
    EXPECT_EQ(ack.out.trimmed(), "1 sale(s) confirmed as synced.");
    EXPECT_TRUE(store.getUnsyncedSales().isEmpty());

    // The generic import also recognises an empty stock patch by its products and rates keys.
    const CliRun patch = cli({"import", opensslSeal("{\"products\":[],\"rates\":[]}", "patch.ksv")});
    EXPECT_EQ(patch.code, 0);
    EXPECT_EQ(patch.out.trimmed(), "0 product(s) and 0 rate(s) updated.");
}

TEST_F(SyncCliTest, ImportFailuresGiveTheExactMessages) {
    const QString picture = dir.filePath("photo.png");
    {
        QFile f(picture);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Binary bytes that are not a sealed file.
        f.write(QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\xff\xff", 18));
    }
    const QString otherKey = QString::fromLatin1(KeyManager::deriveKey("other words").toHex());
    // One row for each way an import can fail, each paired with its exact message: sealed with
    // another passphrase's key, a binary file, sealed text that is not JSON, and JSON of no known
    // kind.
    const struct {
        QString file;
        QString message;
    } cases[] = {
        {opensslSeal("{\"sales\":[]}", "wrong.ksv", otherKey), QString::fromUtf8(kSyncCannotRead)},
        {picture, QString::fromUtf8(kSyncNotSyncFile)},
        {opensslSeal("just some words", "text.ksv"), "That file doesn't look like a valid sync file."},
        {opensslSeal("{\"hello\":[]}", "other.ksv"),
         "That file wasn't recognized as a stock patch, sales, or ack file."},
    };
    for (const auto& c : cases) {
        const CliRun run = cli({"import", c.file});
        // Every failure exits with code 1 and writes nothing to stdout.
        EXPECT_EQ(run.code, 1) << c.file.toStdString();
        // The last line; a note that no keyring is reachable may come before it.
        EXPECT_EQ(run.err.trimmed().split('\n').last().toStdString(), c.message.toStdString());
        EXPECT_TRUE(run.out.isEmpty());
    }
    const CliRun sales = cli({"import-sales", picture, "--dir", dir.filePath("acks")});
    EXPECT_EQ(sales.code, 1);
    EXPECT_EQ(sales.err.trimmed().split('\n').last().toStdString(), kSyncNotSyncFile);
    // The binary file is refused before the acknowledgement folder is made, so a failed sales
    // import leaves no folder behind.
    EXPECT_FALSE(QDir(dir.filePath("acks")).exists());

    // Without a passphrase in the environment and no terminal, nothing is made.
    const CliRun noPass = cli({"export-patch", "--dir", dir.filePath("out")}, false);
    EXPECT_EQ(noPass.code, 1);
    // The output folder is made only once a key is available, so here it must not exist.
    EXPECT_FALSE(QDir(dir.filePath("out")).exists());
}

namespace {

// Builds one sale object with qty 1 paid as USD 1.25. Only the uuid, the product and the timestamp
// vary between calls.
QByteArray saleElement(const QString& uuid, std::int64_t productId, std::int64_t timestamp) {
    return "{\"sale_uuid\":\"" + uuid.toUtf8() + "\",\"product_id\":" + QByteArray::number(productId) +
           ",\"qty\":1,\"currency_used\":\"USD\",\"rate_at_sale\":1.0,\"total_usd_equiv\":1.25,"
           "\"ecocash_code\":\"CASH\",\"timestamp\":" + QByteArray::number(timestamp) +
           ",\"cashier_id\":2,\"prev_hash\":null,\"synced\":0}";
}

}  // namespace

TEST_F(SyncCliTest, AnAcknowledgementThatCannotBeSavedLeavesTheSalesAndSaysSo) {
    Product p;
    p.name = "Bread";
    p.retailPriceUsd = 1.25;
    p.id = store.insertProduct(p);
    const QString file = opensslSeal("{\"sales\":[" + saleElement("u-1", *p.id, 10) + "]}", "sales.ksv");
    // The save folder would have to be made inside a plain file.
    const QString blocker = dir.filePath("blocker");
    {
        QFile f(blocker);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // The ack folder would lie under a regular file, so creating it fails after the sales are
    // stored.
    const CliRun run = cli({"import-sales", file, "--dir", QDir(blocker).filePath("acks")});
    // Exit code 3 separates "imported but no acknowledgement" from the outright failures, which
    // exit with 1.
    EXPECT_EQ(run.code, 3) << run.err.toStdString();
    EXPECT_EQ(run.out.trimmed(), "1 sale(s) imported.");
    EXPECT_TRUE(run.err.contains("The sales were imported, but the acknowledgement could not be saved"))
        << run.err.toStdString();
    EXPECT_EQ(store.getSales().size(), 1);

    // Importing it again adds nothing and saves the acknowledgement.
    const CliRun again = cli({"import-sales", file, "--dir", dir.filePath("acks")});
    EXPECT_EQ(again.code, 0) << again.err.toStdString();
    EXPECT_EQ(store.getSales().size(), 1);
    // The acknowledgement still lists u-1, though this run added nothing.
    EXPECT_EQ(opensslOpen(again.out.trimmed().split('\n').last()), "{\"acked_sale_uuids\":[\"u-1\"]}");
}

TEST_F(SyncCliTest, ManySkippedSalesAreSummarised) {
    QList<QByteArray> sales;
    // Products 500 to 539 do not exist, so all 40 sales are skipped.
    for (int i = 0; i < 40; ++i) sales << saleElement(QStringLiteral("u-%1").arg(i), 500 + i, 10 + i);
    const QString file = opensslSeal("{\"sales\":[" + sales.join(',') + "]}", "other-shop.ksv");
    const CliRun run = cli({"import-sales", file, "--dir", dir.filePath("acks")});
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    const QStringList lines = run.out.trimmed().split('\n');
    // The output is one summary line, kSkippedShown sale lines and one trailer. With 40 skipped
    // and 30 left for the trailer, ten sale lines are shown, starting with product 500.
    ASSERT_EQ(lines.size(), 1 + SalesImportResult::kSkippedShown + 1) << run.out.toStdString();
    EXPECT_EQ(lines.first(), "0 sale(s) imported, 40 skipped (unknown product).");
    EXPECT_EQ(lines[1], QString::fromUtf8("\u2022 product #500, qty 1, USD 1.25"));
    EXPECT_EQ(lines.last(), QString::fromUtf8("\u2026 and 30 more skipped sale(s)"));
}

TEST_F(SyncCliTest, TwoImportsOfDifferentFilesAtOnceBothSucceed) {
    Product p;
    p.name = "Bread";
    p.retailPriceUsd = 1.25;
    p.id = store.insertProduct(p);
    QStringList files;
    for (const char* till : {"a", "b"}) {
        QList<QByteArray> sales;
        for (int i = 0; i < 3000; ++i)
            sales << saleElement(QStringLiteral("%1-%2").arg(till).arg(i), *p.id, 1000 + i);
        files << opensslSeal("{\"sales\":[" + sales.join(',') + "]}", QStringLiteral("%1.ksv").arg(till));
    }
    QProcess first;
    QProcess second;
    // start, rather than cli, launches both processes before waiting on either, so they write the
    // same database at once.
    start(first, {"import-sales", files[0], "--dir", dir.filePath("acks-a")});
    start(second, {"import-sales", files[1], "--dir", dir.filePath("acks-b")});
    for (QProcess* run : {&first, &second}) {
        ASSERT_TRUE(run->waitForFinished(120000));
        EXPECT_EQ(run->exitCode(), 0) << run->readAllStandardError().constData();
        EXPECT_TRUE(run->readAllStandardOutput().startsWith("3000 sale(s) imported."));
    }
    auto count = store.database().prepare("SELECT count(*) FROM sales");
    count.step();
    // Both imports landed in full: 2 × 3000 rows.
    EXPECT_EQ(count.int64(0), 6000);
}

TEST_F(SyncCliTest, AnExportOnAFullDiskFailsNamingTheFolderAndLeavesNoFile) {
    // The 400 products make the patch larger than the 16 KiB limit set below.
    for (int i = 0; i < 400; ++i) {
        Product p;
        p.name = QStringLiteral("Product number %1 with a long name").arg(i);
        p.retailPriceUsd = 1.25 + i;
        store.insertProduct(p);
    }
    const QString out = dir.filePath("out");
    // Writes beyond 16 KiB fail in the child, as on a full disk.
    const CliRun run = cli({"export-patch", "--dir", out}, true, [] {
        // Ignoring SIGXFSZ makes a write past the limit fail with an error instead of killing the
        // process, so the command line's own error handling runs.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit tight{16 * 1024, 16 * 1024};
        setrlimit(RLIMIT_FSIZE, &tight);
    });
    EXPECT_NE(run.code, 0);
    EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
    EXPECT_TRUE(run.err.contains(out)) << run.err.toStdString();
    // No partial file may remain in the folder after the failed write.
    EXPECT_TRUE(QDir(out).entryList(QDir::Files).isEmpty()) << QDir(out).entryList().join(", ").toStdString();
}

TEST_F(SyncCliTest, AReadOnlyDatabaseIsRefusedWithNothingCreatedBesideIt) {
    const QString folder = dir.filePath("shared");
    QDir().mkpath(folder);
    const QString path = QDir(folder).filePath("kestrava.db");
    {
        DatabaseHelper other(path);
        other.database();
    }
    // Baseline: only the database file exists, so any extra file found later was made by the run.
    ASSERT_EQ(QDir(folder).entryList(QDir::Files), QStringList{"kestrava.db"});
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    std::function<void()> asOtherUser;
    if (geteuid() == 0) {
        // Permissions do not bind root: run as an ordinary user who may write the folder.
        QFile::setPermissions(dir.path(), QFileDevice::Permissions(0x7777));
        QFile::setPermissions(folder, QFileDevice::Permissions(0x7777));
        asOtherUser = [] {
            // The group is dropped before the user, since a process that is no longer root cannot
            // change its group. Exit code 99 tells the test that the switch failed.
            if (setgid(65534) != 0 || setuid(65534) != 0) _exit(99);
        };
    }
    // init runs without a passphrase against the read-only path, and as the other user when the
    // test runs as root.
    const CliRun run = cli({"init"}, false, asOtherUser, path);
    ASSERT_NE(run.code, 99) << "could not switch to an ordinary user";
    EXPECT_EQ(run.code, 1);
    EXPECT_TRUE(run.err.contains(path)) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("cannot be written")) << run.err.toStdString();
    // The refusal must come before anything is created beside the database.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{"kestrava.db"});
}
