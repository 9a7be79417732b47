// Customers' credit limits: a credit sale at the till over the limit refused in words or let
// through by the administrator's PIN, the limit set on the customer's account, and the credit
// book marking and sorting those over it.
#include "app/db/counter/credit_limits_store.h"
#include "app/models/ledger.h"
#include "app/screens/ledgers/credit/credit_book_screen.h"
#include "app/screens/ledgers/credit/customer_detail_screen.h"
#include "app/screens/ledgers/ledger_list.h"
#include "app/screens/till/cashier_pos_screen.h"
#include "app/ui/theme/pos_style.h"
#include "gui/credit_screens_support.h"
#include "gui/ledger_dialogs_support.h"
#include "gui/pos_test_support.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>

using namespace kestrava;
using namespace kestrava::test;
using kestrava::ledgertest::ModalAnswer;

namespace {

// Till fixture with one customer, Corner Shop, owing $40.00 against a $50.00 limit, so any credit
// sale above $10.00 crosses the limit.
class TillCreditLimitTest : public PosFixture {
  protected:
    void SetUp() override {
        PosFixture::SetUp();
        markShopSetUp();
        // Acknowledging the single-device notice keeps it from breaking into the scripted dialogs.
        platform().preferences->setValue(Preferences::kLedgerSingleDeviceAck, true);
        shopId = store().insertCustomer(Customer{{std::nullopt, "Corner Shop", {}, {}, now()}});
        // Opening balance of $40.00 in USD, with no group, user or pay-by day.
        store().insertCreditEntry(CreditEntry{std::nullopt, shopId, kEntrySale, 40.0, "USD", 1.0,
                                              "Opening balance", std::nullopt, std::nullopt,
                                              std::nullopt, now()});
        credit_limits::setLimit(store(), shopId, 50.0, now());
    }
    // A $15.00 credit sale to the shop, answered up to the limit's refusal by `atLimit`.
    void sellOnCredit(const DialogScript::Answer& atLimit, DialogScript& script) {
        // Two crates at 7.50 make the $15.00 sale: 40 + 15 = 55, which exceeds the limit of 50.
        const Product crate = product("Crate", 7.50, 10);
        // Each call builds a fresh till signed in as the cashier and replaces any earlier one.
        screen = std::make_unique<CashierPosScreen>(cashierId(), false);
        screen->resize(1024, 600);
        screen->show();
        screen->loadData();
        settle();
        screen->addToCart(crate);
        screen->addToCart(crate);
        // Three dialogs in order: the payment method (CREDIT), the customer picker (search, pick
        // the first match, Sell on credit), then whatever the limit check opens.
        script
            .then([](QWidget* d) { clickLater(d->findChild<QAbstractButton*>("CREDIT")); })
            .then([](QWidget* d) {
                QTest::keyClicks(d->findChild<QLineEdit*>("customerSearch"), "corner");
                auto* list = d->findChild<QListWidget*>("customerList");
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                                  list->visualItemRect(list->item(0)).center());
                clickLater(d->findChild<QAbstractButton*>("Sell on credit"));
            })
            .then(atLimit);
    }
    double owed() {
        double total = 0;
        // The balance comes from the stored rows by summing each entry's signed dollar amount.
        for (const CreditEntry& e : store().getCreditEntries(shopId)) total += e.signedUsd();
        return total;
    }
    std::int64_t shopId = 0;
    std::unique_ptr<CashierPosScreen> screen;
};

TEST_F(TillCreditLimitTest, ASaleOverTheLimitIsRefusedInWordsAndTheCartKept) {
    QString words;
    DialogScript script;
    sellOnCredit(
        [&](QWidget* d) {
            EXPECT_EQ(d->objectName(), "CreditLimitRefusal");
            words = d->findChild<QLabel*>("creditLimitText")->text();
            clickLater(d->findChild<QAbstractButton*>("Cancel"));
        },
        script);
    screen->checkout();
    settle();
    // Every scripted answer was used and no unscripted dialog appeared.
    EXPECT_EQ(script.unanswered(), 0);
    EXPECT_EQ(script.strays(), 0);
    EXPECT_EQ(words,
              "Over the credit limit. Corner Shop owes $40.00 and the limit is $50.00; this sale "
              "of $15.00 would take the balance to $55.00.");
    EXPECT_TRUE(store().getSales().isEmpty());
    EXPECT_DOUBLE_EQ(owed(), 40.0);
    // Both crates sit on one cart line, which is still there after the refusal.
    EXPECT_EQ(screen->cart().size(), 1);
}

TEST_F(TillCreditLimitTest, TheAdministratorsPinLetsTheSaleThroughAWrongOneDoesNot) {
    // The wrong PIN goes first; because it stores nothing, the right-PIN pass still starts from
    // $40.00 owed.
    for (const bool rightPin : {false, true}) {
        DialogScript script;
        sellOnCredit([](QWidget* d) { clickLater(d->findChild<QAbstractButton*>("askApproval")); },
                     script);
        script.then([&](QWidget* d) {
            EXPECT_EQ(d->objectName(), "ApprovalPrompt");
            auto* pin = d->findChild<QLineEdit*>("approvalPin");
            QTest::keyClicks(pin, rightPin ? kOwnAdminPin : "1357");
            QTest::keyClick(pin, Qt::Key_Return);
            // After a wrong PIN, Escape closes the prompt, which ends the checkout without a sale.
            if (!rightPin) QTest::keyClick(pin, Qt::Key_Escape);
        });
        if (rightPin)
            script.then([](QWidget* d) { clickLater(d->findChild<QAbstractButton*>("Done")); });
        screen->checkout();
        settle();
        EXPECT_EQ(script.unanswered(), 0);
        EXPECT_EQ(script.strays(), 0);
        EXPECT_EQ(store().getSales().size(), rightPin ? 1 : 0);
        EXPECT_DOUBLE_EQ(owed(), rightPin ? 55.0 : 40.0);
    }
}

using CreditLimitScreens = LedgerScreens;

TEST_F(CreditLimitScreens, TheBookMarksThoseOverTheirLimitAndSortsThemFirstOnRequest) {
    const auto big = customer("Big Spender");  // owes the most, under the limit
    entry(big, "SALE", 90, day(2025, 3, 1));
    credit_limits::setLimit(store(), big, 100.0, now());
    const auto over = customer("Over Limit");
    // $30.01 against a $30.00 limit: one cent over is enough to be marked.
    entry(over, "SALE", 30.01, day(2025, 3, 1));
    credit_limits::setLimit(store(), over, 30.0, now());
    const auto unlimited = customer("No Limit");
    entry(unlimited, "SALE", 60, day(2025, 3, 1));
    auto* book = open(new CreditBookScreen(true, 1));

    // Without the option, rows run by balance with the largest first: 90, 60, 30.01.
    EXPECT_EQ(titles(book->list()), QStringList({"Big Spender", "No Limit", "Over Limit"}));
    const LedgerRow marked = rows(book->list())[2];
    EXPECT_EQ(marked.tag, "OVER LIMIT");
    EXPECT_EQ(marked.titleColour, pos::kRed);
    EXPECT_EQ(marked.amountColour, pos::kRed);
    EXPECT_TRUE(marked.alert);
    EXPECT_TRUE(rows(book->list())[0].tag.isEmpty());
    // The summary counts all three as owing and one as over its limit.
    EXPECT_EQ(book->findChild<LedgerCard*>()->line()->text(),
              "3 customer(s) owe you \u00B7 1 over their limit");

    // On its box: a click on the empty stretch right of a check box's text does not toggle it.
    auto* first = book->findChild<QCheckBox*>("overLimitFirst");
    QTest::mouseClick(first, Qt::LeftButton, {}, QPoint(6, first->height() / 2));
    EXPECT_EQ(titles(book->list()), QStringList({"Over Limit", "Big Spender", "No Limit"}));
    // A search keeps the order asked for; tapping a row still opens that customer.
    QTest::keyClicks(book->findChild<QLineEdit*>("search"), "i");
    // The search "i" matches all three names, so the whole list remains.
    EXPECT_EQ(titles(book->list()), QStringList({"Over Limit", "Big Spender", "No Limit"}));
    tapRow(book->list(), 0);
    settle();
    EXPECT_EQ(window->pushed, QStringList{"CustomerDetailScreen"});
}

TEST_F(CreditLimitScreens, TheAdministratorSetsAndRemovesALimitOnTheAccount) {
    const auto id = customer("Farai");
    entry(id, "SALE", 75, day(2025, 3, 1));
    auto* cashierView = open(new CustomerDetailScreen(id, false, 2));
    // A cashier's account view has no button to set a limit at all.
    EXPECT_EQ(cashierView->findChild<QAbstractButton*>("setCreditLimit"), nullptr);
    EXPECT_EQ(text(cashierView, "limitLine"), "No credit limit");

    auto* account = open(new CustomerDetailScreen(id, true, 1));
    {
        ModalAnswer answer([](QDialog& d) {
            EXPECT_EQ(d.objectName(), "CreditLimitDialog");
            // A negative limit is refused.
            type(d, "limitField", "-5");
            press(d, "Save");
            EXPECT_TRUE(d.isVisible());  // refused, the dialog stays
            type(d, "limitField", "50");
            press(d, "Save");
        });
        click(account, "setCreditLimit");
    }
    EXPECT_EQ(credit_limits::limitOf(store(), id), 50.0);
    // $75.00 owed minus the $50.00 limit gives the $25.00 shown.
    EXPECT_EQ(text(account, "limitLine"), "Credit limit $50.00 \u2014 over the limit by $25.00");
    {
        ModalAnswer answer([](QDialog& d) {
            // Saving an empty field removes the limit.
            type(d, "limitField", "");
            press(d, "Save");
        });
        click(account, "setCreditLimit");
    }
    EXPECT_FALSE(credit_limits::limitOf(store(), id).has_value());
    EXPECT_EQ(text(account, "limitLine"), "No credit limit");
}

}  // namespace
