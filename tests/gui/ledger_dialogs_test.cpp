/*
 * Tests the ledger entry dialog, the contact dialog and the new-customer prompt. A ModalAnswer is
 * armed before each call, so its lambda types into and clicks the dialog from inside exec(); the
 * call then returns an optional result for the test to check. PlatformFixture fixes the clock at
 * 15:42:10 local time on 7 March 2025, which sets the default dates and timestamps. The helpers
 * below find widgets by object name, and a missing widget is reported as a test failure naming it.
 * A lambda may arm a further ModalAnswer to answer a date picker opened from inside the dialog.
 */
#include "app/db/database_helper.h"
#include "app/ui/dialogs/ledger_dialogs.h"
#include "ledger_dialogs_support.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace kestrava;
using namespace kestrava::ledgertest;

namespace {

// Records a failure naming the widget when it is missing, but still returns the null pointer to
// the caller.
template <typename T>
T* child(QDialog& dialog, const char* name) {
    T* widget = dialog.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
}

// Clears the field first, so typing again replaces the text instead of adding to it. This handles
// both single-line and multi-line fields with the same object name; any other widget is a failure.
void type(QDialog& dialog, const char* field, const QString& text) {
    if (auto* line = dialog.findChild<QLineEdit*>(QString::fromLatin1(field))) {
        line->clear();
        QTest::keyClicks(line, text);
    } else if (auto* box = dialog.findChild<QPlainTextEdit*>(QString::fromLatin1(field))) {
        box->clear();
        QTest::keyClicks(box, text);
    } else {
        ADD_FAILURE() << "no field " << field;
    }
}

// QAbstractButton covers both the push buttons and the tool button used by the tests.
void click(QDialog& dialog, const char* button) {
    if (auto* b = dialog.findChild<QAbstractButton*>(QString::fromLatin1(button)))
        QTest::mouseClick(b, Qt::LeftButton);
    else
        ADD_FAILURE() << "no button " << button;
}

// The error shown under a field, "" when none is shown.
QString errorOf(QDialog& dialog, const char* name) {
    // "<missing>" tells an absent label apart from a hidden one. Visibility is judged relative to
    // the dialog, so this works whether or not the dialog itself is on screen.
    auto* label = dialog.findChild<QLabel*>(QString::fromLatin1(name));
    if (!label) return QStringLiteral("<missing>");
    return label->isVisibleTo(&dialog) ? label->text() : QString();
}

// findText gives -1 for a code the box lacks, which would leave no currency selected.
void chooseCurrency(QDialog& dialog, const QString& code) {
    auto* box = child<QComboBox>(dialog, "currency");
    box->setCurrentIndex(box->findText(code));
}

const QString kDebtHint = QStringLiteral("What for? e.g. \"Opening balance from paper book\"");
const QString kPurchaseHint = QStringLiteral("Items & prices \u2014 e.g. \"Rice 10kg x5 @ $12\"");
// Holds no ZAR rate, so choosing ZAR exercises the missing-rate error. ZiG converts at 30 to the
// dollar.
const RatesMap kRates{{"USD", 1.0}, {"ZiG", 30.0}};

// Local midnight or noon of a day, in the same milliseconds-since-epoch form the dialog returns.
std::int64_t localMs(const QDate& day, const QTime& time) {
    return QDateTime(day, time).toMSecsSinceEpoch();
}

class LedgerDialogs : public PlatformFixture {};

}  // namespace

// Both errors appear after a single confirm, and each clears on its own once its field becomes
// valid. confirms counts only the first try, since the later clicks are not counted.
TEST_F(LedgerDialogs, AddDebtShowsEveryErrorAtOnceThenReturnsTheEntry) {
    int confirms = 0;
    ModalAnswer answer([&](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), "Add debt for Mai Tino");
        EXPECT_EQ(child<QLineEdit>(d, "description")->placeholderText(), kDebtHint);
        EXPECT_EQ(child<QPushButton>(d, "confirm")->text(), "Add debt");
        EXPECT_EQ(child<QPushButton>(d, "entryDate")->text(), "Date: 2025-03-07");
        EXPECT_EQ(child<QPushButton>(d, "dueDate")->text(), "Pay by: not set (optional)");
        // Without askPaidNow the paid-now field is not created at all.
        EXPECT_EQ(d.findChild<QLineEdit*>("paidNow"), nullptr);
        // The currencies are always these three, whatever rates exist.
        auto* box = child<QComboBox>(d, "currency");
        ASSERT_EQ(box->count(), 3);
        EXPECT_EQ(box->itemText(0), "USD");
        EXPECT_EQ(box->itemText(1), "ZAR");
        EXPECT_EQ(box->itemText(2), "ZiG");
        EXPECT_EQ(box->currentText(), "USD");

        // A description of only spaces counts as empty and is shown as "Required".
        type(d, "description", "   ");
        click(d, "confirm");
        ++confirms;
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(errorOf(d, "descriptionError"), "Required");
        EXPECT_EQ(errorOf(d, "amountError"), "Enter a valid amount");

        // A field that became valid loses its old error.
        type(d, "description", " Opening balance from paper book ");
        type(d, "amount", "-5");
        click(d, "confirm");
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(errorOf(d, "descriptionError"), "");
        EXPECT_EQ(errorOf(d, "amountError"), "Enter a valid amount");

        type(d, "amount", "42.5");
        click(d, "confirm");
    });
    const auto entry = showLedgerEntryDialog(nullptr, kDebtHint, kRates, "Add debt",
                                             "Add debt for Mai Tino",
                                             {.askDueDate = true, .descriptionRequired = true});
    EXPECT_EQ(confirms, 1);
    ASSERT_TRUE(entry);
    // Leading and trailing spaces are trimmed from the stored description.
    EXPECT_EQ(entry->description, "Opening balance from paper book");
    EXPECT_DOUBLE_EQ(entry->amountUsd, 42.5);
    EXPECT_EQ(entry->currency, "USD");
    EXPECT_DOUBLE_EQ(entry->rate, 1.0);
    EXPECT_EQ(entry->timestamp, nowMs());  // today keeps the real time
    // No pay-by date was chosen, so none is returned.
    EXPECT_FALSE(entry->dueDate);
    EXPECT_DOUBLE_EQ(entry->paidNowUsd, 0.0);
}

// ZAR is refused because kRates has no ZAR rate. 300 ZiG at 30 then gives 300 / 30 = 10.0 USD, and
// the rate used is returned alongside.
TEST_F(LedgerDialogs, ConvertsAtTheRateAndAsksForAMissingRate) {
    ModalAnswer answer([&](QDialog& d) {
        type(d, "amount", "12.5");
        chooseCurrency(d, "ZAR");
        click(d, "confirm");
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(errorOf(d, "amountError"), "Set the ZAR rate first (Rates tab)");
        chooseCurrency(d, "ZiG");
        type(d, "amount", "300");
        click(d, "confirm");
    });
    const auto entry = showLedgerEntryDialog(nullptr, "Note (optional) \u2014 e.g. paid cash, EcoCash",
                                             kRates, "Record payment", "Payment from Mai Tino");
    ASSERT_TRUE(entry);
    EXPECT_DOUBLE_EQ(entry->amountUsd, 10.0);
    EXPECT_EQ(entry->currency, "ZiG");
    EXPECT_DOUBLE_EQ(entry->rate, 30.0);
    // The description is optional here because descriptionRequired is off, so an untouched field
    // returns an empty string.
    EXPECT_EQ(entry->description, "");
}

// Both the cancel button and the Escape key give an empty optional. The first ModalAnswer is
// already spent after the first call, so only escape answers the second dialog.
TEST_F(LedgerDialogs, CancelReturnsNothing) {
    ModalAnswer answer([&](QDialog& d) {
        type(d, "amount", "5");
        click(d, "cancel");
    });
    EXPECT_FALSE(showLedgerEntryDialog(nullptr, "Note", kRates, "Record payment", "Payment to X"));
    ModalAnswer escape([&](QDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); });
    EXPECT_FALSE(showLedgerEntryDialog(nullptr, "Note", kRates, "Record payment", "Payment to X"));
}

// The paid-now placeholder follows the chosen currency. Paying 100.01 against a total of 100 is
// refused, with the error on paid-now only, while paying exactly the total is accepted.
TEST_F(LedgerDialogs, PurchaseWithPaidNow) {
    ModalAnswer answer([&](QDialog& d) {
        // A three-line description box for itemised purchases.
        EXPECT_NE(d.findChild<QPlainTextEdit*>("description"), nullptr);
        auto* paid = child<QLineEdit>(d, "paidNow");
        EXPECT_EQ(paid->placeholderText(), "Paid now (USD) \u2014 leave empty if none");
        chooseCurrency(d, "ZiG");
        EXPECT_EQ(paid->placeholderText(), "Paid now (ZiG) \u2014 leave empty if none");
        chooseCurrency(d, "USD");

        type(d, "description", "Rice 10kg x5 @ $12");
        type(d, "amount", "100");
        type(d, "paidNow", "100.01");
        click(d, "confirm");
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(errorOf(d, "paidNowError"), "More than the purchase total");
        EXPECT_EQ(errorOf(d, "amountError"), "");
        type(d, "paidNow", "100");
        click(d, "confirm");
    });
    const auto entry = showLedgerEntryDialog(
        nullptr, kPurchaseHint, kRates, "Record purchase", "Purchase from Mega Wholesale",
        {.askPaidNow = true, .descriptionRequired = true, .multilineDescription = true});
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->description, "Rice 10kg x5 @ $12");
    EXPECT_DOUBLE_EQ(entry->amountUsd, 100.0);
    EXPECT_DOUBLE_EQ(entry->paidNowUsd, 100.0);
}

// An earlier day is stored at 12:00 local time instead of the current time. Here that is
// 2025-03-06 12:00.
TEST_F(LedgerDialogs, BackDatedEntrySitsAtNoon) {
    ModalAnswer answer([&](QDialog& d) {
        // The picker opens on the chosen day, from 1 January 2000 up to today.
        ModalAnswer picker([&](QDialog& p) {
            auto* calendar = child<QCalendarWidget>(p, "calendar");
            EXPECT_EQ(calendar->minimumDate(), QDate(2000, 1, 1));
            EXPECT_EQ(calendar->maximumDate(), kToday);
            EXPECT_EQ(calendar->selectedDate(), kToday);
            calendar->setSelectedDate(kToday.addDays(-1));
            p.accept();
        });
        click(d, "entryDate");
        EXPECT_EQ(child<QPushButton>(d, "entryDate")->text(), "Date: 2025-03-06");
        type(d, "amount", "3");
        click(d, "confirm");
    });
    const auto entry = showLedgerEntryDialog(nullptr, "Note", kRates, "Record payment", "Payment");
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->timestamp, localMs(kToday.addDays(-1), QTime(12, 0)));
}

// Runs once keeping the due date and once clearing it. The ModalAnswer is built inside the loop
// because each one answers only a single dialog.
TEST_F(LedgerDialogs, PayByDateCanBeSetAndCleared) {
    for (bool clearAfterwards : {false, true}) {
        ModalAnswer answer([&](QDialog& d) {
            ModalAnswer picker([&](QDialog& p) {
                auto* calendar = child<QCalendarWidget>(p, "calendar");
                EXPECT_EQ(calendar->minimumDate(), kToday);
                EXPECT_EQ(calendar->maximumDate(), kToday.addDays(3650));
                // The pay-by picker opens on a week from today, 2025-03-14, and allows dates from
                // today up to 3650 days ahead.
                EXPECT_EQ(calendar->selectedDate(), kToday.addDays(7));
                p.accept();
            });
            auto* clear = child<QToolButton>(d, "clearDueDate");
            // The clear button stays hidden until a due date is set.
            EXPECT_FALSE(clear->isVisibleTo(&d));
            click(d, "dueDate");
            EXPECT_EQ(child<QPushButton>(d, "dueDate")->text(), "Pay by: 2025-03-14");
            EXPECT_TRUE(clear->isVisibleTo(&d));
            if (clearAfterwards) {
                click(d, "clearDueDate");
                EXPECT_EQ(child<QPushButton>(d, "dueDate")->text(), "Pay by: not set (optional)");
            }
            type(d, "description", "Groceries");
            type(d, "amount", "20");
            click(d, "confirm");
        });
        const auto entry = showLedgerEntryDialog(nullptr, kDebtHint, kRates, "Add debt", "Add debt",
                                                 {.askDueDate = true, .descriptionRequired = true});
        ASSERT_TRUE(entry);
        if (clearAfterwards) {
            EXPECT_FALSE(entry->dueDate);
        } else {
            ASSERT_TRUE(entry->dueDate);
            // A kept due date is returned as local midnight of the chosen day.
            EXPECT_EQ(*entry->dueDate, localMs(kToday.addDays(7), QTime(0, 0)));
        }
    }
}

// The fields open with the initial values given. A name of only spaces is refused with "Enter a
// name", and every field is trimmed on save.
TEST_F(LedgerDialogs, ContactDialogNeedsANameAndTrimsEverything) {
    ModalAnswer answer([&](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), "Edit Supplier");
        EXPECT_EQ(child<QLineEdit>(d, "name")->text(), "Mega");
        EXPECT_EQ(child<QLineEdit>(d, "phone")->text(), "077");
        EXPECT_EQ(child<QPlainTextEdit>(d, "notes")->toPlainText(), "Flour");
        EXPECT_EQ(child<QLineEdit>(d, "phone")->placeholderText(), "Phone (optional)");
        EXPECT_EQ(child<QPlainTextEdit>(d, "notes")->placeholderText(),
                  "Notes \u2014 address, what they buy\u2026 (optional)");
        type(d, "name", "   ");
        click(d, "save");
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(errorOf(d, "nameError"), "Enter a name");
        type(d, "name", "  Mega Wholesale  ");
        type(d, "phone", " 0772 123 456 ");
        type(d, "notes", "  Flour, oil  ");
        click(d, "save");
    });
    const auto contact = promptContactDetails(
        nullptr, "Edit Supplier",
        {.initialName = "Mega", .initialPhone = "077", .initialNotes = "Flour"});
    ASSERT_TRUE(contact);
    EXPECT_EQ(contact->name, "Mega Wholesale");
    EXPECT_EQ(contact->phone, "0772 123 456");
    EXPECT_EQ(contact->notes, "Flour, oil");
}

// Uses a real database in a temporary folder whose clock is nowMs. A cancelled prompt returns
// nothing and adds no customer. A saved one comes back with its new id and a createdAt of nowMs,
// and it equals the stored row.
TEST_F(LedgerDialogs, NewCustomerIsStoredWithItsId) {
    QTemporaryDir dir;
    DatabaseHelper db(dir.filePath("kestrava.db"), [] { return nowMs(); });

    ModalAnswer cancel([&](QDialog& d) {
        type(d, "name", "Nobody");
        click(d, "cancel");
    });
    EXPECT_FALSE(promptNewCustomer(nullptr, db));
    EXPECT_TRUE(db.getCustomerSummaries().isEmpty());

    ModalAnswer answer([&](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), "New Customer");
        type(d, "name", " Corner Shop ");
        type(d, "phone", "0771");
        click(d, "save");
    });
    const auto customer = promptNewCustomer(nullptr, db);
    ASSERT_TRUE(customer);
    ASSERT_TRUE(customer->id);
    EXPECT_EQ(customer->name, "Corner Shop");
    EXPECT_EQ(customer->createdAt, nowMs());
    const auto stored = db.getCustomer(*customer->id);
    ASSERT_TRUE(stored);
    EXPECT_EQ(*stored, *customer);
}
