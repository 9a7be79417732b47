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
    // The uuid of the line stored `rowid`-th.
    QString uuidAt(std::int64_t rowid) {
        auto s = store().database().prepare("SELECT sale_uuid FROM sales WHERE rowid = ?");
        s.bind(1, rowid);
        return s.step() ? s.text(0) : QString();
    }
};

// The slip's hex: SHA-256 over line N's chain hash followed by void V's hash.
TEST_F(JournalFingerprintTest, OneLineIsFingerprintedByTheHashOfItsChainText) {
    store().insertSale(line(bread_, 2, 2.5, 1000));
    const QByteArray chainText =
        "{\"product_id\":" + QByteArray::number(bread_) +
        ",\"qty\":2,\"currency_used\":\"USD\",\"rate_at_sale\":1.0,\"total_usd_equiv\":2.5,"
        "\"ecocash_code\":\"CASH\",\"timestamp\":1000,\"cashier_id\":2,\"synced\":0}";
    const JournalFingerprint f = journalFingerprint(store());
    EXPECT_EQ(f.lines, 1);
    EXPECT_EQ(f.voids, 0);
    const QByteArray lineHash = testing::referenceSha256Hex(chainText);
    EXPECT_EQ(f.hex, QString::fromLatin1(testing::referenceSha256Hex(lineHash).left(16)));
    EXPECT_EQ(f.slipLine(), "Journal: 1 line, 0 voids, fingerprint 1.0:" + f.hex);
}

TEST_F(JournalFingerprintTest, ManyLinesAndAVoidAreFingerprintedByBothChainsLastHashes) {
    trade();
    store().voidSale(*store().getSales().last().saleUuid, "wrong");
    const JournalFingerprint f = journalFingerprint(store());
    EXPECT_EQ(f.lines, 4);
    EXPECT_EQ(f.voids, 1);
    auto last =
        store().database().prepare("SELECT prev_hash FROM sales ORDER BY rowid DESC LIMIT 1");
    ASSERT_TRUE(last.step());
    auto event = store().database().prepare("SELECT hash FROM void_journal WHERE seq = 1");
    ASSERT_TRUE(event.step());
    EXPECT_EQ(f.hex, testing::referenceSha256Hex((last.text(0) + event.text(0)).toLatin1()).left(16));
    EXPECT_EQ(f.slipLine(), "Journal: 4 lines, 1 void, fingerprint 4.1:" + f.hex);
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
    VerifyRun r = verify({"--fingerprint", printed});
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
    const VerifyRun r = verify({"--fingerprint", printed});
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
    const VerifyRun r = verify({"--fingerprint", printed});
    EXPECT_EQ(r.exit, 1) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("changed at or before line 4")) << r.out.toStdString();
}

// An empty journal's slip: the hex of no bytes at all; slips from before voids were journaled
// printed 16 zeros. Either matches the empty journal and, its part being nothing, every later
// one; no other hex does.
TEST_F(JournalFingerprintTest, AnEmptyJournalsSlipMatchesOnlyItsOwnHex) {
    EXPECT_EQ(journalFingerprint(store()).slipLine(),
              "Journal: 0 lines, 0 voids, fingerprint 0.0:e3b0c44298fc1c14");
    const struct {
        const char* printed;
        int exit;
    } cases[] = {{"0.0:e3b0c44298fc1c14", 0}, {"0.0:E3B0C44298FC1C14", 0},
                 {"0:0000000000000000", 0},   {"0:0123456789abcdef", 1},
                 {"0.0:0000000000000000", 1}, {"0:e3b0c44298fc1c14", 1}};
    for (const bool afterASale : {false, true}) {
        if (afterASale) {
            store().insertSale(line(bread_, 1, 1.25, 1000));
            store().voidSale(*store().getSales().first().saleUuid, "wrong");
        }
        for (const auto& c : cases) {
            const VerifyRun r = verify({"--fingerprint", c.printed});
            EXPECT_EQ(r.exit, c.exit) << c.printed << (afterASale ? " after a sale: " : ": ")
                                      << r.out.toStdString();
        }
    }
}

// Marking a line synced never rehashes it: the first line, which carries no stored hash, is
// worked out again with either flag.
TEST_F(JournalFingerprintTest, AOneLineJournalMarkedSyncedAfterTheSlipStillMatches) {
    SaleRecord sold = line(bread_, 2, 2.5, 1000);
    sold.saleUuid = "0b7c51a2-7f4e-4c1a-9d55-3f6a2b8c9d10";
    store().insertSale(sold);
    const QString printed = journalFingerprint(store()).text();
    store().markSalesSynced({*sold.saleUuid});
    const VerifyRun r = verify({"--fingerprint", printed});
    EXPECT_EQ(r.exit, 0) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("matches the slip")) << r.out.toStdString();
}

// The very line the slip stands on, in a journal of one line (whose hash is worked out from its
// text) and of four (whose last line carries its hash); the hex typed in capitals still reads.
TEST_F(JournalFingerprintTest, AnEditOfTheVeryLineTheSlipFingerprintedIsCaught) {
    for (const bool one : {true, false}) {
        SCOPED_TRACE(one ? "one line" : "four lines");
        if (one)
            store().insertSale(line(bread_, 2, 2.5, 1000));
        else
            trade();
        const JournalFingerprint f = journalFingerprint(store());
        const QString capitals = QStringLiteral("%1.%2:%3").arg(f.lines).arg(*f.voids).arg(f.hex.toUpper());
        EXPECT_EQ(verify({"--fingerprint", capitals}).exit, 0);
        tamper("UPDATE sales SET qty = qty + 1 WHERE rowid = (SELECT max(rowid) FROM sales)");
        const VerifyRun r = verify({"--fingerprint", capitals});
        EXPECT_EQ(r.exit, 1) << r.out.toStdString();
        EXPECT_FALSE(r.out.contains("intact")) << r.out.toStdString();
        store_.reset();
        tamper("DELETE FROM sales; DELETE FROM void_journal");
        store_ = std::make_unique<DatabaseHelper>(dbPath(), [this] { return now_; });
    }
}

// What the slip printed and what came after it, tampered with one at a time: a change after the
// slip fails the check but says the slip's part is intact; a change to the slip's part does not.
TEST_F(JournalFingerprintTest, WhatCameAfterTheSlipIsToldApartFromTheSlipsPart) {
    const struct {
        const char* what;
        const char* sql;
        bool slipsPartIntact;
        const char* says;
    } cases[] = {
        {"a line after the slip edited", "UPDATE sales SET qty = 9 WHERE rowid = 5", true,
         "broken at line 5"},
        {"a void after the slip edited", "UPDATE void_journal SET void_reason = 'x' WHERE seq = 2",
         true, "broken at event 2"},
        {"three lines voided behind the program's back",
         "UPDATE sales SET voided = 1, void_reason = 'x', voided_at = 1 WHERE rowid IN (2, 3, 4)",
         true, "has no void event"},
        {"a void the slip counted taken back", "UPDATE sales SET voided = 0 WHERE rowid = 1", false,
         "no longer voided"},
        {"the void the slip counted removed", "DELETE FROM void_journal WHERE seq >= 1", false,
         "voids were removed"},
        {"a line the slip counted edited", "UPDATE sales SET qty = 9 WHERE rowid = 2", false,
         "broken at line 2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        trade();
        store().voidSale(uuidAt(1), "wrong");
        const QString printed = journalFingerprint(store()).text();
        EXPECT_TRUE(printed.startsWith("4.1:")) << printed.toStdString();
        store().insertSale(line(milk_, 1, 1.5, 3000));
        store().voidSale(uuidAt(5), "after the slip");
        ASSERT_EQ(verify({"--fingerprint", printed}).exit, 0);

        tamper(c.sql);
        const VerifyRun r = verify({"--fingerprint", printed});
        EXPECT_EQ(r.exit, 1) << r.out.toStdString();
        EXPECT_EQ(r.out.contains("the slip's part of it is intact"), c.slipsPartIntact)
            << r.out.toStdString();
        EXPECT_TRUE(r.out.contains(c.says)) << r.out.toStdString();
        EXPECT_EQ(verify({}).exit, 1) << "verify alone finds it too";

        store_.reset();
        tamper("DELETE FROM sales; DELETE FROM void_journal");
        store_ = std::make_unique<DatabaseHelper>(dbPath(), [this] { return now_; });
    }
}

// The check reads the file the way the other checks do: nothing written beside it, and a
// folder it cannot write is no obstacle.
TEST_F(JournalFingerprintTest, TheFingerprintIsCheckedWithoutWritingBesideTheFile) {
    trade();
    const QString printed = journalFingerprint(store()).text();
    store_.reset();  // closed: the file says WAL, and no -wal is left beside it
    const QString folder = QFileInfo(dbPath()).absolutePath();
    ASSERT_FALSE(QFile::exists(dbPath() + "-wal"));

    VerifyRun r = verify({"--fingerprint", printed});
    EXPECT_EQ(r.exit, 0) << r.out.toStdString();
    EXPECT_FALSE(QFile::exists(dbPath() + "-wal"));
    EXPECT_FALSE(QFile::exists(dbPath() + "-shm"));

    std::function<void()> asOtherUser;
    if (geteuid() == 0) {
        // Permissions do not bind root: run as an ordinary user who may only read the folder.
        QFile::setPermissions(dir_.path(), QFileDevice::Permissions(0x5555));
        QFile::setPermissions(dbPath(), QFileDevice::Permissions(0x4444));
        QFile::setPermissions(dir_.filePath("home"), QFileDevice::Permissions(0x7777));
        asOtherUser = [] {
            if (setgid(65534) != 0 || setuid(65534) != 0) _exit(99);
        };
    } else {
        QFile::setPermissions(folder, QFileDevice::Permissions(0x5500));
    }
    r = verify({"--fingerprint", printed}, asOtherUser);
    QFile::setPermissions(folder, QFileDevice::Permissions(0x7700));
    EXPECT_EQ(r.exit, 0) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("matches the slip")) << r.out.toStdString();
}

}  // namespace
}  // namespace kestrava
