/*
 * Test helpers for the report screens. FakePdfShare replaces the platform's share service and
 * keeps the last PDF and its file name. ReportsFixture pins the clock to noon on 2025-06-11 and
 * installs a fresh fake per test. Its helpers write sales and expenses straight into the store at
 * chosen times.
 */
#pragma once

#include "app/platform/platform.h"
#include "gui/pos_test_support.h"

#include <QDateTime>

#include <functional>
#include <stdexcept>

namespace kestrava::test {

// Records the documents handed to the platform for sharing; can fail like a full disk.
class FakePdfShare final : public ShareService {
  public:
    // Only PDFs are recorded; the other share kinds report false and leave the counters untouched.
    bool shareFile(const QString&, const QString&) override { return false; }
    bool shareImage(const QString&) override { return false; }
    bool shareText(const QString&, const QString&) override { return false; }
    // calls rises before whileSharing and before any throw, so failed and re-entered attempts are
    // counted too. lastPdf and lastName change only on success.
    bool sharePdf(const QByteArray& pdf, const QString& fileName) override {
        ++calls;
        if (whileSharing) whileSharing();
        if (fail) throw std::runtime_error("disk full");
        lastPdf = pdf;
        lastName = fileName;
        return true;
    }
    int calls = 0;
    bool fail = false;
    QByteArray lastPdf;
    QString lastName;
    std::function<void()> whileSharing;
};

// A shop on Wednesday 11 June 2025 at noon, local time.
class ReportsFixture : public PosFixture {
  protected:
    void SetUp() override {
        PosFixture::SetUp();
        // The clock is set before any screen exists, so "today" on screen matches the today
        // member.
        clock().set(at(today, 12));
        share = std::make_shared<FakePdfShare>();
        // The platform is copied, its share service is swapped for the fake, and the copy is
        // installed back.
        Platform p = platform();
        p.share = share;
        setPlatform(p);
    }
    // Builds local-time epoch milliseconds for a day, hour and minute.
    static std::int64_t at(const QDate& day, int hour, int minute = 0) {
        return QDateTime(day, QTime(hour, minute)).toMSecsSinceEpoch();
    }
    QString sell(const Product& p, std::int64_t qty, double total, std::int64_t ts,
                 const QString& paidBy = QStringLiteral("CASH")) {
        SaleRecord s;
        // serial makes each sale's UUID unique within a test, such as "s-1" then "s-2". A negative
        // qty and total record a return.
        s.saleUuid = QStringLiteral("s-%1").arg(++serial);
        s.productId = *p.id;
        s.qty = qty;
        s.currencyUsed = QStringLiteral("USD");
        s.totalUsdEquiv = total;
        s.ecocashCode = paidBy;
        s.timestamp = ts;
        s.cashierId = cashierId();
        store().insertSale(s);
        return *s.saleUuid;
    }
    void spend(double amount, std::int64_t ts) {
        Expense e;
        e.description = QStringLiteral("Rent");
        e.currencyUsed = QStringLiteral("USD");
        e.amountUsdEquiv = amount;
        e.timestamp = ts;
        store().insertExpense(e);
    }

    const QDate today{2025, 6, 11};
    std::shared_ptr<FakePdfShare> share;
    int serial = 0;
};

}  // namespace kestrava::test
