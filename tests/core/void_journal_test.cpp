// The void journal: one hash-chained event for each void, written with the void or not at all.
#include "journal_fixture.h"
#include "older_own_tables.h"
#include "sync_fixture.h"

#include "app/db/void_journal.h"
#include "app/services/demo_seed.h"
#include "app/services/reports/cashup_service.h"
#include "app/services/safety/void_journal_check.h"
#include "app/services/sync/sync_container.h"
#include "app/services/sync/sync_payloads.h"

#include <QDateTime>
#include <QSet>

namespace kestrava {
namespace {

using testing::referenceSha256Hex;
using testing::SalesStoreTest;

// One void_journal row as read back; the fields follow the SELECT's column order, and voidedAt and
// voidReason are optional because those columns may be NULL.
struct StoredEvent {
    std::int64_t seq;
    QString saleUuid;
    std::optional<std::int64_t> voidedAt;
    std::optional<QString> voidReason;
    QString voidedBy;
    QString approvedBy;
    std::int64_t recordedAt;
    std::int64_t carriedOver;
    QString prevHash;
    QString hash;
};

// Events come back ordered by seq, so index 0 is always the earliest; the brace initializer relies
// on StoredEvent's field order matching the column order.
QList<StoredEvent> eventsOf(db::Connection& conn) {
    auto s = conn.prepare(
        "SELECT seq, sale_uuid, voided_at, void_reason, voided_by, approved_by, recorded_at, "
        "carried_over, prev_hash, hash FROM void_journal ORDER BY seq");
    QList<StoredEvent> out;
    while (s.step())
        out.append({s.int64(0), s.text(1), s.optInt64(2), s.optText(3), s.text(4), s.text(5),
                    s.int64(6), s.int64(7), s.text(8), s.text(9)});
    return out;
}

class VoidJournalTest : public SalesStoreTest {
  protected:
    // A fresh uuid is set here because voids and journal events name lines by uuid; the returned
    // uuid lets the test void the line and match its event.
    QString sell(std::int64_t product, std::int64_t at, const QString& code = "CASH") {
        SaleRecord r = line(product, 1, 1.25, at, "USD", 1.0, code);
        r.saleUuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
        store().insertSale(r);
        return *r.saleUuid;
    }
    QList<StoredEvent> events() { return eventsOf(store().database()); }
    // Runs the same check the program uses, over the store's raw handle.
    VoidJournalReport check() { return checkVoidJournal(store().database().handle()); }
};

TEST_F(VoidJournalTest, EachVoidIsOneEventChainedOnTheOneBefore) {
    const QString first = sell(bread_, 1000);
    const QString second = sell(milk_, 2000);
    now_ = 5000;
    // The reason holds quotes, which show up escaped as \" inside the hashed JSON text below.
    store().voidSale(first, "Wrong \"item\"", VoidBy{"Tendai Moyo", {}, {}});
    now_ = 6000;
    store().voidSale(second, "Changed mind", VoidBy{"Admin", {}, {}});
    store().voidSale(first, "again", VoidBy{"Someone", {}, {}});  // already voided: nothing

    const QList<StoredEvent> e = events();
    ASSERT_EQ(e.size(), 2);
    // The hashed text is compact JSON with keys in exactly this order; the first event has an
    // empty prev_hash, so its hash is SHA-256 of this text alone.
    const QByteArray text1 = "{\"seq\":1,\"sale_uuid\":\"" + first.toLatin1() +
                             "\",\"voided_at\":5000,\"void_reason\":\"Wrong \\\"item\\\"\","
                             "\"voided_by\":\"Tendai Moyo\",\"approved_by\":\"\","
                             "\"recorded_at\":5000,\"carried_over\":0}";
    EXPECT_EQ(e[0].prevHash, "");
    EXPECT_EQ(e[0].hash, referenceSha256Hex(text1));
    const QByteArray text2 = "{\"seq\":2,\"sale_uuid\":\"" + second.toLatin1() +
                             "\",\"voided_at\":6000,\"void_reason\":\"Changed mind\","
                             "\"voided_by\":\"Admin\",\"approved_by\":\"\","
                             "\"recorded_at\":6000,\"carried_over\":0}";
    EXPECT_EQ(e[1].prevHash, e[0].hash);
    // Each later hash covers the previous hash's hex followed by its own text, so altering event 1
    // also breaks event 2.
    EXPECT_EQ(e[1].hash, referenceSha256Hex(e[0].hash.toLatin1() + text2));
    EXPECT_TRUE(check().intact()) << check().text().toStdString();
    EXPECT_EQ(check().text(), "Void journal intact: 2 voids, each on its voided line");
}

TEST_F(VoidJournalTest, AClockSetBackNeverRecordsAnEventBeforeTheOneBeforeIt) {
    const QString first = sell(bread_, 1000);
    const QString second = sell(milk_, 2000);
    now_ = 9000;
    store().voidSale(first, "x");
    now_ = 3000;
    // The clock now reads 3000 after an event at 9000: recorded_at is held at 9000 so it never
    // falls below the event before, while voided_at still takes 3000.
    store().voidSale(second, "y");
    const QList<StoredEvent> e = events();
    ASSERT_EQ(e.size(), 2);
    EXPECT_EQ(e[1].recordedAt, 9000);
    EXPECT_EQ(e[1].voidedAt, 3000);  // the line's own time is the clock's, as before
    EXPECT_TRUE(check().intact());
}

TEST_F(VoidJournalTest, AVoidWhoseEventCannotBeWrittenLeavesTheLineAsItWas) {
    Customer mai;
    mai.name = "Mai Chipo";
    const std::int64_t customer = store().insertCustomer(mai);
    SaleRecord credit = line(bread_, 2, 2.5, 1000, "USD", 1.0, "CREDIT");
    credit.saleUuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
    store().insertSale(credit);
    store().insertCreditEntry(CreditEntry{std::nullopt, customer, kEntrySale, 2.5, "USD", 1.0, "",
                                          credit.saleGroupId, std::nullopt, std::nullopt, 1000});
    // The trigger makes every journal insert abort, so voidSale fails at the event write.
    tamper("CREATE TRIGGER journal_full BEFORE INSERT ON void_journal "
           "BEGIN SELECT RAISE(ABORT, 'journal full'); END");
    // The checks after the throw show the void's other writes, the voided flag, the stock return
    // and the VOID credit entry, were all undone with the failed event.
    EXPECT_THROW(store().voidSale(*credit.saleUuid, "wrong"), db::DbError);
    EXPECT_EQ(scalar("SELECT count(*) FROM sales WHERE voided = 1"), 0);
    EXPECT_EQ(scalar("SELECT qty_stock FROM products WHERE name = 'Bread'"), 100);
    EXPECT_EQ(scalar("SELECT count(*) FROM credit_entries WHERE type = 'VOID'"), 0);
}

// A file last written by a version that kept no journal: its voids are carried over when the
// journal is made, in the order they happened.
TEST_F(VoidJournalTest, VoidsFromBeforeTheJournalAreCarriedOverInTheOrderTheyHappened) {
    const QString a = sell(bread_, 1000);
    const QString b = sell(milk_, 2000);
    const QString c = sell(bread_, 3000);
    // The store is closed before the file is altered underneath it.
    store_.reset();
    tamper(QByteArray::fromStdString(testing::dropOwnTablesBut({})));
    // Line a is voided at 9000 and line c at 4000 with no reason, and b is left unvoided;
    // carried-over events follow voided_at, so c gets seq 1 and a seq 2 even though a was sold
    // first.
    tamper(("UPDATE sales SET voided = 1, void_reason = 'late', voided_at = 9000 WHERE sale_uuid = '" +
            a + "'; UPDATE sales SET voided = 1, void_reason = NULL, voided_at = 4000 "
                "WHERE sale_uuid = '" + c + "'")
               .toUtf8());
    now_ = 20000;
    // Reopening is what builds the journal and carries the voids over, at now_ = 20000, which
    // becomes every carried event's recorded_at.
    store_ = std::make_unique<DatabaseHelper>(dbPath(), [this] { return now_; });

    const QList<StoredEvent> e = events();
    ASSERT_EQ(e.size(), 2);
    EXPECT_EQ(e[0].saleUuid, c);
    EXPECT_EQ(e[0].voidedAt, 4000);
    EXPECT_EQ(e[0].voidReason, std::nullopt);
    EXPECT_EQ(e[1].saleUuid, a);
    EXPECT_EQ(e[1].voidReason, "late");
    for (const StoredEvent& event : e) {
        EXPECT_EQ(event.carriedOver, 1);
        EXPECT_EQ(event.voidedBy, "");
        EXPECT_EQ(event.recordedAt, 20000);
    }
    EXPECT_TRUE(check().intact()) << check().text().toStdString();
    EXPECT_EQ(scalar("SELECT count(*) FROM sales WHERE voided = 1"), 2);
    (void)b;
}

// The demo shop voids through the till's own operation, each on its sale's day, so no day's
// drawer pays back more than it took: today's least of all, where the demo is first looked at.
TEST_F(VoidJournalTest, TheDemoShopVoidsEachSaleOnItsOwnDay) {
    // A fixed local evening, so that today's date and the seeded days are known.
    now_ = QDateTime(QDate(2025, 3, 12), QTime(18, 30)).toMSecsSinceEpoch();
    const DemoSeedSummary summary = seedDemoShop(store(), now_, true);
    ASSERT_GT(summary.voidedRows, 0);
    const QList<StoredEvent> e = events();
    EXPECT_EQ(e.size(), summary.voidedRows);
    EXPECT_TRUE(check().intact()) << check().text().toStdString();

    QSet<QDate> days;
    auto voided = store().database().prepare(
        "SELECT timestamp, voided_at FROM sales WHERE voided = 1 ORDER BY rowid");
    // Each voided line's void date must equal its sale date, both taken in local time.
    while (voided.step()) {
        const QDate sold = QDateTime::fromMSecsSinceEpoch(voided.int64(0)).date();
        EXPECT_EQ(QDateTime::fromMSecsSinceEpoch(voided.int64(1)).date(), sold);
        days.insert(sold);
    }
    for (const StoredEvent& event : e) EXPECT_EQ(event.voidedBy, "command line");
    // Today is added even if no void fell on it, so its cashup is checked too.
    days.insert(QDateTime::fromMSecsSinceEpoch(now_).date());
    for (const QDate& day : days) {
        const Cashup c = buildCashup(store(), day);
        // Every currency's expected cash must be zero or more on each checked day.
        for (const CurrencyCashup& cur : c.currencies)
            EXPECT_GE(cur.expectedCashCents(), 0) << cur.currency.toStdString() << " on "
                                                  << day.toString(Qt::ISODate).toStdString();
    }
}

// Lines that arrive voided from the other device get their event when they are imported.
class VoidJournalImportTest : public testing::SyncFixture {};

TEST_F(VoidJournalImportTest, ALineArrivingVoidedIsJournaledAtImportByImport) {
    // Stores the derived key as hex in the secrets store; the same key seals the file below.
    secrets.write("sync_key_hex", QString::fromLatin1(key().toHex()));
    const std::int64_t bread = addProduct("Bread");
    auto sale = [bread](const char* uuid, bool voided) {
        SaleRecord s;
        if (uuid) s.saleUuid = QString::fromLatin1(uuid);
        s.productId = bread;
        s.qty = 1;
        s.currencyUsed = "USD";
        s.rateAtSale = 1.0;
        s.totalUsdEquiv = 1.5;
        s.ecocashCode = "CASH";
        s.timestamp = testing::kSyncNow - 60'000;
        s.cashierId = 2;
        s.voided = voided;
        if (voided) {
            s.voidReason = QStringLiteral("Rang up twice");
            s.voidedAt = testing::kSyncNow - 30'000;
        }
        return s;
    };
    SaleRecord noTime = sale(nullptr, true);  // a file may leave the uuid and the time out
    noTime.voidedAt.reset();
    // Three lines: voided with a time, not voided, and voided with no uuid or time; only the two
    // voided ones should get events, in the order they appear.
    ui.file = sealPayload(salesPayloadJson({sale("3f0c1d2e-1111-4222-8333-444455556666", true),
                                            sale("3f0c1d2e-1111-4222-8333-777788889999", false),
                                            noTime}),
                          key());
    // Advancing 5000 ms sets the import moment apart from the sale and void times, so every event
    // records kSyncNow + 5000.
    clock->advance(5000);
    const SalesImportResult r = SyncService(ui, &store, &secrets).importSalesFromFile();
    ASSERT_FALSE(r.errorMessage) << r.errorMessage->toStdString();
    ASSERT_EQ(r.importedCount, 3);

    const QList<StoredEvent> e = eventsOf(store.database());
    ASSERT_EQ(e.size(), 2);
    EXPECT_EQ(e[0].saleUuid, "3f0c1d2e-1111-4222-8333-444455556666");
    EXPECT_EQ(e[0].voidedAt, testing::kSyncNow - 30'000);
    EXPECT_EQ(e[0].voidReason, "Rang up twice");
    // The second event is the line that came without a void time, which stays null instead of
    // taking the clock.
    EXPECT_EQ(e[1].voidedAt, std::nullopt);
    for (const StoredEvent& event : e) {
        EXPECT_EQ(event.voidedBy, "import");
        EXPECT_EQ(event.approvedBy, "");
        EXPECT_EQ(event.recordedAt, testing::kSyncNow + 5000);
        // carried_over stays 0, unlike events made when a journal is first built over older voids.
        EXPECT_EQ(event.carriedOver, 0);
    }
    const VoidJournalReport report = checkVoidJournal(store.database().handle());
    EXPECT_TRUE(report.intact()) << report.text().toStdString();
}

}  // namespace
}  // namespace kestrava
