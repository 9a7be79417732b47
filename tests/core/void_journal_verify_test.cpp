// `kestrava-cli verify` holds the void journal against itself and against the lines.
#include "journal_fixture.h"
#include "older_own_tables.h"

#include "app/db/database_files.h"

namespace kestrava {
namespace {

using testing::SalesStoreTest;

class VoidJournalVerifyTest : public SalesStoreTest {
  protected:
    // Three lines, the first two voided through the store.
    void trade() {
        // The store gives each line its uuid, which the voids below read back through uuidAt.
        for (const std::int64_t at : {1000, 2000, 3000}) store().insertSale(line(bread_, 1, 1.25, at));
        // Distinct clock values give the two events increasing recorded_at, which the dated-back
        // case then breaks.
        now_ = 5000;
        store().voidSale(uuidAt(1), "Rang up twice", VoidBy{"Tendai Moyo", {}, {}});
        now_ = 6000;
        store().voidSale(uuidAt(2), "Changed mind", VoidBy{"Admin", {}, {}});
    }
    QString uuidAt(std::int64_t rowid) {
        auto s = store().database().prepare("SELECT sale_uuid FROM sales WHERE rowid = ?");
        s.bind(1, rowid);
        // An empty string when no row has that rowid.
        return s.step() ? s.text(0) : QString();
    }
};

TEST_F(VoidJournalVerifyTest, EveryChangeToAVoidOrItsEventIsFound) {
    // Each case pairs one direct SQL change with the phrase verify must print after it.
    const struct {
        const char* what;
        const char* sql;
        const char* says;
    } cases[] = {
        {"a line voided behind the program's back",
         "UPDATE sales SET voided = 1, void_reason = 'x', voided_at = 1 WHERE rowid = 3",
         "is voided but has no void event"},
        {"a void taken back", "UPDATE sales SET voided = 0 WHERE rowid = 1",
         "void event 1 names sale line"},
        {"a line's reason changed", "UPDATE sales SET void_reason = 'Other' WHERE rowid = 1",
         "no longer says what void event 1 recorded (the reason)"},
        {"a line's void time changed", "UPDATE sales SET voided_at = voided_at + 1 WHERE rowid = 2",
         "no longer says what void event 2 recorded (when it was voided)"},
        {"an event's voider changed", "UPDATE void_journal SET voided_by = 'Nobody' WHERE seq = 1",
         "broken at event 1 of 2"},
        {"an event removed", "DELETE FROM void_journal WHERE seq = 1", "events were removed"},
        {"an event dated back", "UPDATE void_journal SET recorded_at = 1 WHERE seq = 2",
         "recorded as earlier than the event before it"},
        {"a second event for one line",
         "DROP INDEX void_journal_sale; INSERT INTO void_journal SELECT 3, sale_uuid, voided_at, "
         "void_reason, voided_by, approved_by, recorded_at, carried_over, hash, hash "
         "FROM void_journal WHERE seq = 2",
         "has 2 void events"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        trade();
        VerifyRun r = verify({});
        // The untouched file must verify cleanly before each change is applied.
        ASSERT_EQ(r.exit, 0) << r.out.toStdString();
        EXPECT_TRUE(r.out.contains("Void journal intact: 2 voids")) << r.out.toStdString();

        tamper(c.sql);
        r = verify({});
        EXPECT_EQ(r.exit, 1) << r.out.toStdString();
        EXPECT_TRUE(r.out.contains(c.says)) << r.out.toStdString();
        // The sales journal still reports intact, so each change is caught by the void checks
        // alone.
        EXPECT_TRUE(r.out.contains("Sales journal intact: 3 lines")) << r.out.toStdString();

        // The store is closed, both tables are emptied and the dropped index is restored before
        // reopening, so the next case starts from an empty file.
        store_.reset();
        tamper("DELETE FROM sales; DELETE FROM void_journal; "
               "CREATE UNIQUE INDEX IF NOT EXISTS void_journal_sale ON void_journal(sale_uuid)");
        store_ = std::make_unique<DatabaseHelper>(dbPath(), [this] { return now_; });
    }
}

// A file last written by a version that kept no void journal, checked read-only: its lines are
// verified on their own, and the check says so instead of making a journal.
TEST_F(VoidJournalVerifyTest, AFileWithoutAVoidJournalIsVerifiedOnItsLinesAlone) {
    trade();
    store_.reset();
    // Gives the file the shape of one written before the void journal existed.
    tamper(QByteArray::fromStdString(testing::dropOwnTablesBut({})));
    VerifyRun r = verify({});
    EXPECT_EQ(r.exit, 0) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("Sales journal intact: 3 lines")) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("no void journal")) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("2 voided lines were not checked")) << r.out.toStdString();
    // A changed line still fails verify, since the lines are checked without the journal.
    tamper("UPDATE sales SET qty = 5 WHERE rowid = 2");
    EXPECT_EQ(verify({}).exit, 1);

    // A separate read-only connection confirms that verify created no void_journal table.
    db::Connection conn = db::openForReading(dbPath());
    auto s = conn.prepare("SELECT count(*) FROM sqlite_master WHERE name = 'void_journal'");
    ASSERT_TRUE(s.step());
    EXPECT_EQ(s.int64(0), 0) << "verify only reads";
}

}  // namespace
}  // namespace kestrava
