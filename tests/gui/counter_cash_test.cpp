// "Cash in / out" at the till and "Close the day" on the cash-up, through the real widgets.
#include "app/db/counter/drawer_moves.h"
#include "app/screens/reports/cashup_screen.h"
#include "app/screens/reports/day_close_panel.h"
#include "app/screens/till/drawer_cash_dialog.h"
#include "app/services/checkout_service.h"
#include "app/services/reports/day_close.h"
#include "gui/pos_test_support.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTest>

using namespace kestrava;
using namespace kestrava::test;

namespace {

// Tests the cash-in/out dialog and the cash-up's day close. moves() reads every drawer move up to
// now(), and part() looks widgets up by object name.
class CounterCashTest : public PosFixture {
  protected:
    // The upper bound is one past now(), so moves stamped at now() are included.
    QList<DrawerMove> moves() { return drawerMovesBetween(store(), 0, now() + 1); }
    template <typename T>
    T* part(QWidget& w, const char* name) {
        auto* found = w.findChild<T*>(QString::fromLatin1(name));
        // A missing widget records a failure naming it; the pointer returned may then be null.
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    // Records one cash sale of a single Bread at `price`, by the cashier, at now().
    void sellUsd(double price) {
        CheckoutRequest req;
        req.items = {{product("Bread", price, 100), 1}};
        req.paymentMethod = kPaymentCash;
        req.cashierId = cashierId();
        req.timestamp = now();
        CheckoutService(store()).record(req);
    }
};

// Typed as a cashier does: the amount, "Cash out", a reason, the expense box, then Enter.
TEST_F(CounterCashTest, EnterRecordsACashOutWithItsExpense) {
    // Without this rate the expense could not be converted: 37 ZAR / 18.5 = 2.0 USD, as checked at
    // the end.
    store().setRate("ZAR", 18.5);
    DrawerCashDialog dialog(cashierId(), "Cashier", nullptr);
    dialog.show();
    QTest::keyClicks(part<QLineEdit>(dialog, "amount"), "37");
    part<QComboBox>(dialog, "currency")->setCurrentText("ZAR");
    QTest::mouseClick(part<QRadioButton>(dialog, "cashOut"), Qt::LeftButton);
    auto* reason = part<QComboBox>(dialog, "reason");
    EXPECT_TRUE(QStringList({"Bread delivery", "Change from the bank", "Owner took cash"})
                    .contains(reason->itemText(0)));
    QTest::keyClicks(reason->lineEdit(), "Bread delivery");
    QTest::mouseClick(part<QCheckBox>(dialog, "asExpense"), Qt::LeftButton);
    // Enter in the reason's editor submits the whole dialog.
    QTest::keyClick(reason->lineEdit(), Qt::Key_Return);
    settle();

    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    const QList<DrawerMove> kept = moves();
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(kept[0].direction, DrawerMove::Out);
    EXPECT_EQ(kept[0].currency, "ZAR");
    // "37" typed as the amount is kept as 3700 cents.
    EXPECT_EQ(kept[0].amountCents, 3700);
    EXPECT_EQ(kept[0].reason, "Bread delivery");
    EXPECT_EQ(kept[0].userName, "Cashier");
    // Ticking asExpense links the move to a new expense.
    ASSERT_TRUE(kept[0].expenseId);
    ASSERT_EQ(store().getExpenses().size(), 1);
    EXPECT_DOUBLE_EQ(store().getExpenses()[0].amountUsdEquiv, 2.0);
}

TEST_F(CounterCashTest, EscapeLeavesWithoutRecording) {
    DrawerCashDialog dialog(cashierId(), "Cashier", nullptr);
    dialog.show();
    QTest::keyClicks(part<QLineEdit>(dialog, "amount"), "20");
    QTest::keyClicks(part<QComboBox>(dialog, "reason")->lineEdit(), "Change from the bank");
    // Filled-in fields are discarded; Escape rejects and records nothing.
    QTest::keyClick(part<QLineEdit>(dialog, "amount"), Qt::Key_Escape);
    settle();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_TRUE(moves().isEmpty());
}

// A quick second press while the first is recorded makes no second move.
TEST_F(CounterCashTest, AQuickDoubleClickRecordsOneMove) {
    DrawerCashDialog dialog(cashierId(), "Cashier", nullptr);
    dialog.show();
    QTest::keyClicks(part<QLineEdit>(dialog, "amount"), "20");
    QTest::keyClicks(part<QComboBox>(dialog, "reason")->lineEdit(), "Change from the bank");
    auto* record = part<QPushButton>(dialog, "Record");
    // Two clicks and a double-click on Record still leave one move, which is In because Cash out
    // was never chosen.
    QTest::mouseClick(record, Qt::LeftButton);
    QTest::mouseClick(record, Qt::LeftButton);
    QTest::mouseDClick(record, Qt::LeftButton);
    settle();
    EXPECT_EQ(moves().size(), 1);
    EXPECT_EQ(moves()[0].direction, DrawerMove::In);
}

// What the cashier left out or got wrong is said in the dialog, which stays open.
TEST_F(CounterCashTest, WhatCannotBeRecordedIsSaidAndNothingIsKept) {
    DrawerCashDialog dialog(cashierId(), "Cashier", nullptr);
    dialog.show();
    auto* amount = part<QLineEdit>(dialog, "amount");
    auto* reason = part<QComboBox>(dialog, "reason");
    // Each row gives what is typed, the error label expected and the start of its text.
    const struct {
        const char* amount;
        const char* reason;
        const char* label;
        const char* says;
    } cases[] = {
        {"", "Bread delivery", "amountError", "Enter the amount"},
        {"0", "Bread delivery", "amountError", "Enter the amount"},
        {"abc", "Bread delivery", "amountError", "Enter the amount"},
        {"10", "   ", "drawerCashError", "Say why"},
    };
    for (const auto& c : cases) {
        amount->setText(c.amount);
        // A reason of only spaces counts as no reason.
        reason->setEditText(c.reason);
        QTest::keyClick(amount, Qt::Key_Return);
        settle();
        auto* label = part<QLabel>(dialog, c.label);
        EXPECT_TRUE(label->isVisible()) << c.amount;
        EXPECT_TRUE(label->text().startsWith(c.says)) << label->text().toStdString();
        EXPECT_TRUE(dialog.isVisible());
    }
    // An expense in a currency whose rate was never set.
    amount->setText("10");
    reason->setEditText("Bread delivery");
    // No ZiG rate is set in this test, so the expense cannot be converted and neither the move nor
    // an expense is kept.
    part<QComboBox>(dialog, "currency")->setCurrentText("ZiG");
    QTest::mouseClick(part<QRadioButton>(dialog, "cashOut"), Qt::LeftButton);
    QTest::mouseClick(part<QCheckBox>(dialog, "asExpense"), Qt::LeftButton);
    QTest::keyClick(amount, Qt::Key_Return);
    settle();
    EXPECT_TRUE(part<QLabel>(dialog, "drawerCashError")->text().startsWith("Not recorded"));
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(moves().isEmpty());
    EXPECT_TRUE(store().getExpenses().isEmpty());
}

// The cash-up shows the moves in its figures; "Close the day" stores one close however fast it
// is pressed, lists it for the administrator and prints it again marked "COPY".
TEST_F(CounterCashTest, CloseTheDayStoresOneCloseAndListsIt) {
    sellUsd(10.0);
    recordDrawerMove(store(), DrawerMove{std::nullopt, now(), cashierId(), "Cashier", "USD", 2000,
                                         DrawerMove::In, "Change from the bank", std::nullopt});
    CashupScreen screen;
    screen.resize(1024, 600);
    screen.show();
    screen.view()->setSignedIn("Owner");
    settle();
    // A $10.00 sale plus a 2000-cent cash-in gives 3000 cents expected in the drawer.
    EXPECT_EQ(screen.view()->cashup().currency("USD").expectedCashCents(), 3000);
    QTest::keyClicks(screen.view()->countedField("USD"), "29.50");

    auto* close = part<QPushButton>(screen, "Close the day");
    QTest::mouseClick(close, Qt::LeftButton);
    // The second press must not add a second close.
    QTest::mouseClick(close, Qt::LeftButton);
    settle();
    const QList<db::DayClose> closes = dayCloses(store());
    ASSERT_EQ(closes.size(), 1);
    EXPECT_EQ(closes[0].closedBy, "Owner");
    EXPECT_EQ(closes[0].figuresOf("USD")->cashInCents, 2000);
    EXPECT_EQ(closes[0].figuresOf("USD")->countedCents, 2950);
    // 2950 counted against 3000 expected leaves a difference of -50.
    EXPECT_EQ(closes[0].figuresOf("USD")->differenceCents, -50);

    DayClosesCard* card = screen.view()->closesCard();
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->list()->model()->rowCount(), 1);
    // Column 4 shows expected / counted.
    EXPECT_EQ(card->list()->model()->index(0, 4).data().toString(), "30.00 / 29.50");
    auto* copy = part<QPushButton>(*card, "Print copy");
    // Print copy stays disabled until a close is selected.
    EXPECT_FALSE(copy->isEnabled()) << "nothing chosen yet";
    card->list()->selectRow(0);
    EXPECT_TRUE(copy->isEnabled());
    // The reprinted slip starts with the close's number, then the COPY marker.
    const auto slip = card->copySlip();
    ASSERT_GE(slip.size(), 2);
    EXPECT_EQ(slip[0].text, "Day close No. 1");
    EXPECT_EQ(slip[1].text, "COPY");

    // Counting again lets the day be closed again: the next number, the first kept.
    screen.view()->countedField("USD")->setText("30");
    // The recount to 30 lets a second close be stored as number 2, while the first keeps 2950.
    QTest::mouseClick(close, Qt::LeftButton);
    settle();
    ASSERT_EQ(dayCloses(store()).size(), 2);
    EXPECT_EQ(dayCloses(store())[1].number, 2);
    EXPECT_EQ(dayCloses(store())[0].figuresOf("USD")->countedCents, 2950);
    EXPECT_EQ(card->list()->model()->index(0, 0).data().toString(), "2") << "newest first";
}

// A cashier's own cash-up closes the whole day but lists no closes.
TEST_F(CounterCashTest, ACashiersCloseCoversEveryonesDay) {
    sellUsd(4.0);
    // The view is built for adminId(), but the only sale is the cashier's; its 400 cents in the
    // close show that the close covers that sale. closedBy takes the name given to setSignedIn,
    // not the id.
    CashupView view(adminId());
    view.setSignedIn("Tendai");
    view.loadData();
    // This view has no closes card, unlike the CashupScreen in the test above.
    EXPECT_EQ(view.closesCard(), nullptr);
    view.closeDay();
    const QList<db::DayClose> closes = dayCloses(store());
    ASSERT_EQ(closes.size(), 1);
    EXPECT_EQ(closes[0].figuresOf("USD")->cashCents, 400) << "the other cashier's sale";
    EXPECT_EQ(closes[0].closedBy, "Tendai");
}

}  // namespace
