/*
 * Tests the administrator's expenses screen through the LedgerScreens fixture, here named
 * Expenses. Each test opens AdminExpensesScreen on the fixture's store. Where a dialog is
 * involved, the test first builds a ModalAnswer whose lambda answers that dialog from inside its
 * exec(), then clicks the button that opens it. It then reads back both the store and what the
 * screen's list and month card show. Each ModalAnswer lives in its own block, so its destructor
 * runs just after the click and fails the test if no dialog opened. A parameterised suite checks
 * that refused input keeps the dialog open and stores nothing.
 */
#include "app/screens/ledgers/admin_expenses_screen.h"
#include "app/ui/theme/pos_style.h"
#include "gui/credit_screens_support.h"

#include <QComboBox>

#include <string>

using namespace kestrava;
using namespace kestrava::test;

namespace {

using ledgertest::ModalAnswer;
using Expenses = LedgerScreens;

// Stores an expense directly, without the dialog, in USD at rate 1.0, so its USD equivalent equals
// usd. The category defaults to "Rent"; passing std::nullopt gives a row with no category. It
// returns what insertExpense returns.
std::int64_t expense(DatabaseHelper& store, const QString& what, double usd, std::int64_t at,
                     std::optional<QString> category = QStringLiteral("Rent")) {
    return store.insertExpense(Expense{std::nullopt, what, category, "USD", 1.0, usd, at});
}

// The rate is 18.5 ZAR to the dollar, so typing ZAR 185.00 must store 185 / 18.5 = 10.0 USD
// together with the rate used. The list still shows the amount as typed, in rand, while the month
// card shows the dollar total.
TEST_F(Expenses, RandExpenseIsStoredInDollarsAndShownAsTyped) {
    store().setRate(QStringLiteral("ZAR"), 18.5);
    auto* screen = open(new AdminExpensesScreen);
    // The empty-state text is checked before anything exists, since the list replaces it once a
    // row is added.
    EXPECT_EQ(text(screen, "emptyText"), "No expenses recorded yet \u2014 tap + to add one");
    {
        ModalAnswer answer([](QDialog& d) {
            EXPECT_EQ(d.windowTitle(), "Add Expense");
            // The dialog opens on "Stock / Goods", so the test must pick "Transport" explicitly
            // for the stored category to change.
            EXPECT_EQ(d.findChild<QComboBox*>("category")->currentText(), "Stock / Goods");
            type(d, "description", QStringLiteral("Tray of tomatoes"));
            d.findChild<QComboBox*>(QStringLiteral("category"))
                ->setCurrentText(QStringLiteral("Transport"));
            d.findChild<QComboBox*>(QStringLiteral("currency"))
                ->setCurrentText(QStringLiteral("ZAR"));
            type(d, "amount", QStringLiteral("185.00"));
            press(d, "save");
        });
        // The click comes after the ModalAnswer is armed, so the lambda runs inside the dialog's
        // exec() and the click returns only once the dialog has closed.
        click(screen, "addExpense");
    }
    const auto stored = store().getExpenses();
    ASSERT_EQ(stored.size(), 1);
    EXPECT_DOUBLE_EQ(stored[0].amountUsdEquiv, 10.0);
    EXPECT_DOUBLE_EQ(stored[0].rateAtEntry, 18.5);
    EXPECT_EQ(stored[0].category, "Transport");
    // The timestamp is the fixture's fixed now(), which is why the caption below carries the date
    // 2025-03-07.
    EXPECT_EQ(stored[0].timestamp, now());
    EXPECT_EQ(amounts(screen->list()), QStringList{"ZAR 185.00"});
    // The caption joins the category and the entry date with a middle dot.
    EXPECT_EQ(rows(screen->list())[0].caption, "Transport \u00B7 2025-03-07");
    // The month card adds up USD equivalents, so the ZAR 185.00 entry counts as $ 10.00.
    EXPECT_EQ(screen->monthCard()->figure()->text(), "$ 10.00");
}

// What the dialog does with what was typed: stays open and says why beside the field.
struct RefusalCase {
    std::string name;
    QString description;
    QString amount;
    QString currency;
    QString message;
    // Defaults to empty, so cases about the amount can leave it out; an empty value means the
    // description error must be hidden or absent.
    QString descriptionMessage = {};
    double storedRate = 0.0;  // the stored row of a currency other than USD
};

// Lets gtest print a failing case by its name instead of dumping the whole struct.
void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

// Combines the ledger screen fixture with a RefusalCase parameter.
class ExpenseRefused : public LedgerScreens, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(ExpenseRefused, DialogStaysOpenAndNothingIsStored) {
    const RefusalCase& c = GetParam();
    // Only a non-USD currency gets a stored rate, taken from storedRate. With the expected
    // messages, this shows that a stored rate of 0.0 or 1.0 still counts as "set the rate first".
    if (c.currency != "USD") store().setRate(c.currency, c.storedRate);
    auto* screen = open(new AdminExpensesScreen);
    bool stillOpen = false;
    QString message;
    QString descriptionMessage;
    {
        ModalAnswer answer([&](QDialog& d) {
            type(d, "description", c.description);
            d.findChild<QComboBox*>(QStringLiteral("currency"))->setCurrentText(c.currency);
            type(d, "amount", c.amount);
            press(d, "save");
            // Visibility is read right after Save: a dialog that accepted the input would already
            // be hidden, so true here means the input was refused.
            stillOpen = d.isVisible();
            auto* error = d.findChild<QLabel*>(QStringLiteral("amountError"));
            // A hidden error label counts as no message, so the comparison with the case's "" is
            // meaningful.
            message = error->isVisible() ? error->text() : QString();
            auto* described = d.findChild<QLabel*>(QStringLiteral("descriptionError"));
            // The description label may not exist at all, hence the null check before isVisible().
            descriptionMessage = described && described->isVisible() ? described->text() : QString();
            // Rejecting closes the dialog, so exec() returns and the click below can finish.
            d.reject();
        });
        click(screen, "addExpense");
    }
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(message, c.message);
    EXPECT_EQ(descriptionMessage, c.descriptionMessage);
    // Whatever the error, the store must stay empty.
    EXPECT_TRUE(store().getExpenses().isEmpty());
}

// Tests are named by each case's name field. For example, the "  " description fails only on the
// description ("Say what this was for") while the amount error stays hidden; 1e300 hits the upper
// bound message rather than the generic invalid-amount one.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExpenseRefused,
    ::testing::Values(RefusalCase{"EmptyDescriptionSaysWhy", "  ", "5", "USD", "",
                                  "Say what this was for"},
                      RefusalCase{"ZeroAmount", "Bread", "0", "USD", "Enter a valid amount"},
                      RefusalCase{"NegativeAmount", "Bread", "-5", "USD", "Enter a valid amount"},
                      RefusalCase{"Infinity", "Bread", "inf", "USD", "Enter a valid amount"},
                      RefusalCase{"AbsurdAmount", "Bread", "1e300", "USD",
                                  "Too large: at most 1000000000"},
                      RefusalCase{"RandRateNeverSet", "Bread", "12.5", "ZAR",
                                  "Set the ZAR rate first (Rates tab)"},
                      RefusalCase{"RandAtTheSeededOne", "Bread", "185", "ZAR",
                                  "Set the ZAR rate first (Rates tab)", {}, 1.0},
                      RefusalCase{"ZigAtTheSeededOne", "Bread", "12.5", "ZiG",
                                  "Set the ZiG rate first (Rates tab)", {}, 1.0}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return info.param.name; });

// "This month" begins at midnight on the 1st, and the current month is March 2025. The 7.00 entry
// one millisecond before that midnight is left out. The 3.00 at midnight and the 250 Airtime
// entries of 1.00 count, giving 3 + 250 = 253.
TEST_F(Expenses, ThisMonthStartsAtMidnightOnTheFirstAndCoversMoreThanTheList) {
    expense(store(), "Last of February", 7.0, midnight(2025, 3, 1) - 1);
    expense(store(), "First of March", 3.0, midnight(2025, 3, 1));
    for (int i = 0; i < 250; ++i) expense(store(), "Airtime", 1.0, day(2025, 3, 2) + i);
    auto* screen = open(new AdminExpensesScreen);
    // The list is capped at kListed rows while 251 March expenses exist. The card total below
    // therefore comes from all stored rows, not from the listed ones.
    EXPECT_EQ(screen->list()->rows()->rowCount(), AdminExpensesScreen::kListed);
    EXPECT_EQ(screen->monthCard()->figure()->text(), "$ 253.00");
    EXPECT_EQ(screen->monthCard()->line()->text(), "total recorded expenses");
}

// A row with no category is captioned "Other". Tapping its bin opens a confirmation that quotes
// the description, and only pressing confirm removes it.
TEST_F(Expenses, NoCategoryShowsOtherAndDeleteAsksFirst) {
    expense(store(), "Mystery", 2.0, day(2025, 3, 2), std::nullopt);
    auto* screen = open(new AdminExpensesScreen);
    EXPECT_EQ(rows(screen->list())[0].caption, "Other \u00B7 2025-03-02");
    {
        ModalAnswer answer([](QDialog& d) {
            EXPECT_EQ(d.windowTitle(), "Delete expense?");
            EXPECT_EQ(d.findChild<QLabel*>("text")->text(), "Remove \"Mystery\" permanently.");
            press(d, "confirm");
        });
        // The ModalAnswer must be armed before tapBin, because the bin tap opens the confirmation
        // modally.
        tapBin(screen->list(), 0);
    }
    EXPECT_TRUE(store().getExpenses().isEmpty());
}

// Deleting a supplier payment's expense alone would leave the supplier marked as paid.
TEST_F(Expenses, ASupplierPaymentIsRemovedFromItsSupplierNotHere) {
    // Recording a supplier payment also produces a row on this screen, as the list tag and the
    // single stored expense below show.
    const auto s = supplier(QStringLiteral("Oil Ltd"));
    store().insertSupplierPayment({*store().getSupplier(s), 20.0, "USD", 1.0, "", day(2025, 3, 3)});
    auto* screen = open(new AdminExpensesScreen);
    EXPECT_EQ(rows(screen->list())[0].tag, "Supplier payment");
    {
        ModalAnswer answer([](QDialog& d) {
            EXPECT_EQ(d.windowTitle(), "Supplier payment");
            EXPECT_TRUE(d.findChild<QLabel*>("text")->text().contains("payment to Oil Ltd"));
            // This dialog only explains where the payment lives and offers "ok"; there is no
            // confirm step here.
            press(d, "ok");
        });
        tapBin(screen->list(), 0);
    }
    // Both the expense and the supplier's entry survive, so the two stay in step.
    EXPECT_EQ(store().getExpenses().size(), 1);
    EXPECT_EQ(store().getSupplierEntries(s).size(), 1);
}

}  // namespace
