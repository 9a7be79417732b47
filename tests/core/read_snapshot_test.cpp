// Figures read while another program writes: each document reads from one moment.
#include "journal_fixture.h"

#include "app/services/reports/cashup_service.h"
#include "app/services/reports/period_report.h"
#include "app/utils/money.h"

#include <QDateTime>

#include <functional>
#include <stdexcept>

namespace kestrava {
namespace {

const QDate kDay(2026, 3, 10);

// Epoch milliseconds for the given hour of kDay in local time.
std::int64_t at(int hour) {
    return QDateTime(kDay, QTime(hour, 0)).toMSecsSinceEpoch();
}

// Runs `write` once, just before the store's connection starts the first statement whose text
// contains `marker`: the moment between two statements of one document.
class WriteBetweenStatements {
  public:
    // Registers onStatement as a statement-start trace on db with this as its context, so the
    // callback runs as each statement begins; the object must outlive every statement it is meant
    // to watch.
    WriteBetweenStatements(sqlite3* db, const char* marker, std::function<void()> write)
        : db_(db), marker_(marker), write_(std::move(write)) {
        sqlite3_trace_v2(db_, SQLITE_TRACE_STMT, &WriteBetweenStatements::onStatement, this);
    }
    // Removes the trace so later statements on the connection call into no destroyed object.
    ~WriteBetweenStatements() { sqlite3_trace_v2(db_, 0, nullptr, nullptr); }
    bool wrote() const { return wrote_; }

  private:
    static int onStatement(unsigned, void* self, void* stmt, void*) {
        auto* me = static_cast<WriteBetweenStatements*>(self);
        const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(stmt));
        // wrote_ is set before write_ runs, so statements the write itself starts on this
        // connection cannot trigger it a second time.
        if (!me->wrote_ && sql && QByteArray(sql).contains(me->marker_)) {
            me->wrote_ = true;
            me->write_();
        }
        return 0;
    }
    sqlite3* db_;
    QByteArray marker_;
    std::function<void()> write_;
    bool wrote_ = false;
};

// Two sales are stored for kDay, bread at 9:00 and milk at 10:00, so the day starts with two
// completed sales.
class ReadSnapshotTest : public testing::SalesStoreTest {
  protected:
    void SetUp() override {
        SalesStoreTest::SetUp();
        tendai_ = store().createCashier("Tendai", "1234")->id.value();
        store().insertSale(line(bread_, 2, 2.5, at(9)));
        store().insertSale(line(milk_, 1, 1.5, at(10), "ZAR", 18.5, "CASH", tendai_));
        now_ = at(18);
    }

    // Another program on the same till stores a line of `usd` at 11:00, voided or not.
    void otherProgramSells(double usd, bool voided) {
        // Writes through tamper, as another program would: one line at 11:00 on the same day with
        // sale id other-program and cashier 2, and, when voided, voided at 12:00.
        tamper(QByteArray("INSERT INTO sales (sale_uuid, product_id, qty, currency_used, "
                          "rate_at_sale, total_usd_equiv, ecocash_code, timestamp, cashier_id, "
                          "synced, voided, voided_at) VALUES ('other-program', ") +
               QByteArray::number(bread_) + ", 1, 'USD', 1.0, " + QByteArray::number(usd) +
               ", 'CASH', " + QByteArray::number(at(11)) + ", 2, 0, " + (voided ? "1" : "0") +
               ", " + (voided ? QByteArray::number(at(12)) : QByteArray("NULL")) + ")");
    }

    std::int64_t tendai_ = 0;
};

// The extra sale is stored just before the per-cashier query runs; the cashier lines must still
// add up to the report's own totals, which count two sales, because the whole report reads one
// moment.
TEST_F(ReadSnapshotTest, APeriodReportsCashierLinesAddUpToItsTotalWhileAnotherProgramSells) {
    const WriteBetweenStatements seam(store().database().handle(), "GROUP BY cashier_id",
                                      [this] { otherProgramSells(7.0, false); });
    const PeriodReport r = loadPeriodReport(store(), ReportPeriod::Daily, dayRange(kDay));
    ASSERT_TRUE(seam.wrote());

    std::int64_t count = 0;
    std::int64_t cents = 0;
    for (const CashierTotal& c : r.cashiers) {
        count += c.count;
        cents += toCents(c.total);
    }
    EXPECT_EQ(count, r.sales.completedCount);
    EXPECT_EQ(cents, toCents(r.sales.completedTotal));
    EXPECT_EQ(r.sales.completedCount, 2);
    // The next report sees the sale.
    EXPECT_EQ(loadPeriodReport(store(), ReportPeriod::Daily, dayRange(kDay)).sales.completedCount,
              3);
}

// The cashup built while a voided sale is written in mid-build must print the same text as the one
// built before it.
TEST_F(ReadSnapshotTest, ACashupIsTheDayAsItWasWhenItStartedWhileAnotherProgramSellsAndVoids) {
    const QDateTime printed(kDay, QTime(18, 0));
    const QString before = cashupText(buildCashup(store(), kDay, std::nullopt), "Shop", printed);
    const WriteBetweenStatements seam(store().database().handle(), "voided_at IS NULL",
                                      [this] { otherProgramSells(4.0, true); });
    const QString during = cashupText(buildCashup(store(), kDay, std::nullopt), "Shop", printed);
    ASSERT_TRUE(seam.wrote());
    EXPECT_EQ(during.toStdString(), before.toStdString());
}

// Inside the outer snapshot the added sale stays unseen, also under the inner guard, and marking
// it synced throws logic_error; once the outer guard ends, three sales show and the same write
// succeeds.
TEST_F(ReadSnapshotTest, NestedGuardsReadTheOuterMomentAndWritesWaitForTheEnd) {
    {
        const DatabaseHelper::ReadSnapshot outer(store());
        otherProgramSells(7.0, false);
        {
            const DatabaseHelper::ReadSnapshot inner(store());
            EXPECT_EQ(store().getSalesTotalsBetween(at(0), at(23)).completedCount, 2);
        }
        EXPECT_EQ(store().getSalesTotalsBetween(at(0), at(23)).completedCount, 2);
        // A write transaction cannot start inside a read: it would fail on the file another
        // program changed.
        EXPECT_THROW(store().markSalesSynced({"other-program"}), std::logic_error);
    }
    EXPECT_EQ(store().getSalesTotalsBetween(at(0), at(23)).completedCount, 3);
    store().markSalesSynced({"other-program"});
    EXPECT_EQ(scalar("SELECT synced FROM sales WHERE sale_uuid = 'other-program'"), 1);
}

}  // namespace
}  // namespace kestrava
