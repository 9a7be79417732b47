// The journal's fingerprint on the cash-up slip, and holding the journal against it later.
#include "cli_process.h"
#include "journal_fixture.h"

#include "app/services/reports/cashup_service.h"
#include "app/services/safety/journal_fingerprint.h"

#include <QDir>
#include <QFile>

namespace kestrava {
namespace {

using testing::SalesStoreTest;

class JournalFingerprintTest : public SalesStoreTest {
  protected:
    void trade() {
        store().insertSale(line(bread_, 2, 2.5, 1000));
        store().insertSale(line(milk_, 1, 1.5, 1000, "ZAR", 18.5, "MP260813.AB12"));
        auto imported = line(milk_, 3, 4.5, 500);  // from the other device, stamped earlier
        imported.synced = true;
        store().insertSale(imported);
        store().insertSale(line(bread_, 1, 1.25, 2000, "ZiG", 26.75, "CREDIT"));
    }

    struct Run {
        int exit;
        QString out;  // standard output, then standard error
    };
    Run verify(const QStringList& extra) {
        const testing::CliRun run =
            testing::runCli(QStringList{"--db", dbPath(), "verify"} + extra,
                            testing::privateCliEnvironment(dir_.filePath("home")));
        return {run.code, run.out + run.err};
    }
};

TEST_F(JournalFingerprintTest, OneLineIsFingerprintedByTheHashOfItsChainText) {
    store().insertSale(line(bread_, 2, 2.5, 1000));
    const QByteArray chainText =
        "{\"product_id\":" + QByteArray::number(bread_) +
        ",\"qty\":2,\"currency_used\":\"USD\",\"rate_at_sale\":1.0,\"total_usd_equiv\":2.5,"
        "\"ecocash_code\":\"CASH\",\"timestamp\":1000,\"cashier_id\":2,\"synced\":0}";
    const JournalFingerprint f = journalFingerprint(store());
    EXPECT_EQ(f.lines, 1);
    EXPECT_EQ(f.hex, QString::fromLatin1(testing::referenceSha256Hex(chainText).left(16)));
    EXPECT_EQ(f.slipLine(), "Journal: 1 line, fingerprint 1:" + f.hex);
}

TEST_F(JournalFingerprintTest, ManyLinesAreFingerprintedByTheLastStoredLinesChainHash) {
    trade();
    const JournalFingerprint f = journalFingerprint(store());
    EXPECT_EQ(f.lines, 4);
    auto last =
        store().database().prepare("SELECT prev_hash FROM sales ORDER BY rowid DESC LIMIT 1");
    ASSERT_TRUE(last.step());
    EXPECT_EQ(f.hex, last.text(0).left(16));
    EXPECT_EQ(f.slipLine(), "Journal: 4 lines, fingerprint 4:" + f.hex);
}

TEST_F(JournalFingerprintTest, TheCashupSlipEndsWithTheFingerprint) {
    trade();
    const QString text =
        cashupText(buildCashup(store(), QDateTime::fromMSecsSinceEpoch(1000).date()), "Corner Shop",
                   QDateTime::fromMSecsSinceEpoch(5000));
    const QString expected = journalFingerprint(store()).slipLine() + "\n";
    EXPECT_TRUE(text.endsWith("-----------------------------\n" + expected)) << text.toStdString();
}

TEST_F(JournalFingerprintTest, VerifyHoldsTheJournalAgainstTheSlip) {
    trade();
    const QString printed = journalFingerprint(store()).text();
    store().insertSale(line(bread_, 1, 1.25, 3000));  // sales after the slip change nothing
    store().voidSale(*store().getSales(std::nullopt).first().saleUuid, "wrong");
    Run r = verify({"--fingerprint", printed});
    EXPECT_EQ(r.exit, 0) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("matches the slip")) << r.out.toStdString();

    EXPECT_EQ(verify({"--fingerprint", "4:zz"}).exit, 2);
    r = verify({"--fingerprint", "9:" + printed.section(':', 1)});
    EXPECT_EQ(r.exit, 1);
    EXPECT_TRUE(r.out.contains("9 lines")) << r.out.toStdString();
}

TEST_F(JournalFingerprintTest, AnEditedLineIsCaught) {
    trade();
    const QString printed = journalFingerprint(store()).text();
    tamper("UPDATE sales SET qty = 7 WHERE rowid = 2");
    const Run r = verify({"--fingerprint", printed});
    EXPECT_EQ(r.exit, 1);
    EXPECT_TRUE(r.out.contains("broken at line 2")) << r.out.toStdString();
}

// Someone rebuilds the journal with a line changed and every hash recomputed: the journal
// checks out on its own, but not against the slip.
TEST_F(JournalFingerprintTest, AJournalRewrittenWithRecomputedHashesIsCaught) {
    trade();
    const QString printed = journalFingerprint(store()).text();
    QList<SaleRecord> rows;
    {
        auto all = store().database().prepare(
            "SELECT sale_uuid, product_id, qty, currency_used, rate_at_sale, total_usd_equiv, "
            "ecocash_code, timestamp, cashier_id, synced FROM sales ORDER BY rowid");
        while (all.step()) {
            SaleRecord r = line(all.int64(1), all.int64(2), all.real(5), all.int64(7), all.text(3),
                                all.real(4), all.text(6), all.int64(8));
            r.saleUuid = all.text(0);
            r.synced = all.int64(9) == 1;
            rows << r;
        }
    }
    rows[1].qty = 0;
    rows[1].totalUsdEquiv = 0.0;
    const QString forged = dir_.filePath("forged.db");
    {
        DatabaseHelper other(forged);
        for (const SaleRecord& r : rows) other.insertSale(r);
    }
    store_.reset();
    ASSERT_TRUE(QFile::remove(dbPath()));
    ASSERT_TRUE(QFile::copy(forged, dbPath()));

    EXPECT_EQ(verify({}).exit, 0);  // the chain itself is sound
    const Run r = verify({"--fingerprint", printed});
    EXPECT_EQ(r.exit, 1) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("changed at or before line 4")) << r.out.toStdString();
}

}  // namespace
}  // namespace kestrava
