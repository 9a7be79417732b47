/*
 * Provides the base fixture for the ledger screen tests. It pins the clock, acknowledges the
 * single-device notice, and offers helpers that write customers, credit entries, suppliers and
 * purchases straight to the store. open() places a screen in a new LedgerWindow, loads it and lets
 * pending events run; the row helpers then read the list model or click where rows and bins are
 * painted. The window acts as the navigator, so pushing a screen only records its object name and
 * deletes it, and popping only counts.
 */
#pragma once
// What the credit, supplier, overview and expense screen tests share: a store behind the
// process-wide helper, a fixed local "now", a window that records the screens pushed on it,
// and taps on painted list rows.

#include "app/db/database_helper.h"
#include "app/platform/preferences.h"
#include "app/screens/ledgers/ledger_list.h"
#include "app/screens/ledgers/ledger_widgets.h"
#include "app/ui/navigation.h"
#include "app/ui/snackbar.h"
#include "gui/ledger_dialogs_support.h"
#include "gui/shell_support.h"

#include <QComboBox>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

namespace kestrava::test {

// A window with a navigator: keeps the screen under test, records and closes pushed screens.
class LedgerWindow : public QWidget, public Navigator {
  public:
    LedgerWindow() {
        layout_ = new QVBoxLayout(this);
        layout_->setContentsMargins(0, 0, 0, 0);
        resize(1366, 768);
    }
    template <typename T>
    T* hold(T* screen) {
        layout_->addWidget(screen);
        show();
        screen->loadData();
        settle();
        return screen;
    }
    // A pushed screen is never shown: its object name is recorded, and it is deleted on a later
    // pass of the event loop, which settle() provides.
    void pushScreen(QWidget* screen) override {
        pushed << screen->objectName();
        screen->deleteLater();
    }
    // Only counts; the screen under test stays in place.
    void popScreen() override { ++pops; }
    void signOut() override {}
    QStringList pushed;
    int pops = 0;

  private:
    QVBoxLayout* layout_;
};

class LedgerScreens : public ShellFixture {
  public:
    void SetUp() override {
        ShellFixture::SetUp();
        // Assumes the platform clock is a FakeClock and pins it to now().
        static_cast<FakeClock&>(*platform().clock).set(now());
        // Acknowledging the notice keeps it from opening over every screen; a test that wants the
        // notice clears the flag again.
        Preferences::current().setLedgerSingleDeviceAck(true);
    }
    void TearDown() override {
        // The window and its screens are destroyed before the shell fixture tears down.
        window.reset();
        ShellFixture::TearDown();
    }

    // 7 March 2025, 15:42:10 local time.
    static std::int64_t now() { return ledgertest::nowMs(); }
    // Local time at the given hour, noon by default.
    static std::int64_t day(int y, int m, int d, int h = 12) {
        return QDateTime(QDate(y, m, d), QTime(h, 0)).toMSecsSinceEpoch();
    }
    // The start of that local day, the form in which these tests give pay-by days.
    static std::int64_t midnight(int y, int m, int d) {
        return QDate(y, m, d).startOfDay().toMSecsSinceEpoch();
    }

    std::int64_t customer(const QString& name, const QString& phone = {}) {
        // Every customer is dated 1 January 2025; the store's insert result is returned.
        return store().insertCustomer(Customer{{std::nullopt, name, phone, {}, day(2025, 1, 1)}});
    }
    std::int64_t entry(std::int64_t customerId, const char* type, double usd, std::int64_t at,
                       std::optional<std::int64_t> due = {},
                       const QString& currency = QStringLiteral("USD"), double rate = 1.0,
                       std::optional<QString> group = {}, const QString& description = {}) {
        // Entries are stored with no user id; a test that needs one inserts the entry itself.
        return store().insertCreditEntry(CreditEntry{std::nullopt, customerId, type, usd, currency,
                                                     rate, description, group, std::nullopt, due,
                                                     at});
    }
    std::int64_t supplier(const QString& name) {
        return store().insertSupplier(Supplier{{std::nullopt, name, {}, {}, day(2025, 1, 1)}});
    }
    void purchase(std::int64_t supplierId, double usd, std::int64_t at) {
        store().insertSupplierEntry(SupplierEntry{std::nullopt, supplierId, kEntryPurchase, usd,
                                                     "USD", 1.0, "Goods", std::nullopt, at});
    }

    template <typename T>
    T* open(T* screen) {
        // Each call replaces the window and destroys the previous one with its screen, so earlier
        // screen pointers must not be used afterwards.
        window = std::make_unique<LedgerWindow>();
        return window->hold(screen);
    }

    static QList<LedgerRow> rows(LedgerListView* view) {
        QList<LedgerRow> out;
        // Reads rows from the list's model, not from what is painted.
        for (int i = 0; i < view->rows()->rowCount(); ++i) out << view->rows()->rowAt(i);
        return out;
    }
    static QStringList amounts(LedgerListView* view) {
        QStringList out;
        for (const LedgerRow& r : rows(view)) out << r.amount;
        return out;
    }
    static QStringList titles(LedgerListView* view) {
        QStringList out;
        for (const LedgerRow& r : rows(view)) out << r.title;
        return out;
    }
    static void tapRow(LedgerListView* view, int row) {
        const QModelIndex index = view->viewIndex(row);
        view->scrollTo(index);
        const QRect r = view->visualRect(index);
        // Scrolls the row into view, then clicks 40 pixels in from its left edge at mid-height.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                          QPoint(r.left() + 40, r.center().y()));
    }
    static void tapBin(LedgerListView* view, int row) {
        const QModelIndex index = view->viewIndex(row);
        view->scrollTo(index);
        // Clicks the centre of the bin area that the row delegate lays out for that row.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                          LedgerRowDelegate::binRect(view->visualRect(index)).center());
    }
    static QString text(QWidget* parent, const char* name) {
        auto* label = parent->findChild<QLabel*>(QString::fromLatin1(name));
        // A missing label fails the test, but an empty string is returned so the caller can go on.
        EXPECT_NE(label, nullptr) << name;
        return label ? label->text() : QString();
    }
    static void click(QWidget* parent, const char* name) {
        auto* b = parent->findChild<QAbstractButton*>(QString::fromLatin1(name));
        // On a missing button the ASSERT returns from this helper only; the calling test keeps
        // running.
        ASSERT_NE(b, nullptr) << name;
        QTest::mouseClick(b, Qt::LeftButton);
    }
    static void type(QDialog& d, const char* name, const QString& value) {
        auto* field = d.findChild<QLineEdit*>(QString::fromLatin1(name));
        ASSERT_NE(field, nullptr) << name;
        // Clears the field first so the typed value replaces any earlier text instead of appending
        // to it.
        field->clear();
        QTest::keyClicks(field, value);
    }
    static void press(QDialog& d, const char* name) {
        // Finds only QPushButton children, unlike click(), which takes any QAbstractButton.
        auto* b = d.findChild<QPushButton*>(QString::fromLatin1(name));
        ASSERT_NE(b, nullptr) << name;
        QTest::mouseClick(b, Qt::LeftButton);
    }
    static QString snack(QWidget* anchor) { return currentSnackText(anchor); }

    // The window opened last; null until open() runs.
    std::unique_ptr<LedgerWindow> window;
};

}  // namespace kestrava::test
