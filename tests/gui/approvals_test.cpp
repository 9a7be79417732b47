// The administrator's approval of a cashier's void on the till: asked only while the shop's
// setting is on, a wrong PIN refused, the right one recorded, five wrong ones locking approvals
// (and only approvals); the setting in Settings and the set-up guide.
#include "app/db/counter/own_settings_store.h"
#include "app/screens/reports/sales_history_screen.h"
#include "app/screens/settings/settings_approvals_card.h"
#include "app/services/access/pin_lockout.h"
#include "app/services/checkout_service.h"
#include "app/shell/first_start/setup_guide.h"
#include "gui/pos_test_support.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

using namespace kestrava;
using namespace kestrava::test;

namespace {

// Void-approval tests run on a shop marked as set up; each sells one bread as the fixture's
// cashier and voids it from the sales history, answering the dialogs through a DialogScript.
class VoidApprovalTest : public PosFixture {
  protected:
    void SetUp() override {
        PosFixture::SetUp();
        markShopSetUp();
    }
    void sellBread() {
        // The product is created on the first call only and reused on later calls.
        if (!bread) bread = product("Bread", 1.0, 50);
        CheckoutRequest req;
        req.items = {{*bread, 1}};
        req.paymentMethod = kPaymentCash;
        req.cashierId = cashierId();
        req.timestamp = now();
        CheckoutService(store()).record(req);
    }
    // A cashier id opens that cashier's list; nullopt opens the administrator's own list. Data is
    // loaded and events settled before returning, so the void buttons already exist.
    std::unique_ptr<SalesHistoryScreen> open(std::optional<std::int64_t> filter) {
        auto screen = std::make_unique<SalesHistoryScreen>(filter);
        screen->resize(1024, 600);
        screen->show();
        screen->loadData();
        settle();
        return screen;
    }
    // Answer for the reason dialog: checks its title, fills in a reason and presses "Void item".
    static DialogScript::Answer reason() {
        return [](QWidget* d) {
            EXPECT_EQ(d->windowTitle(), "Void item");
            d->findChild<QPlainTextEdit*>("reasonField")->setPlainText("wrong item");
            clickLater(d->findChild<QAbstractButton*>("Void item"));
        };
    }
    // Types a PIN into the open prompt and presses Enter, as the administrator would.
    static QString enterPin(QWidget* prompt, const QString& pin) {
        auto* field = prompt->findChild<QLineEdit*>("approvalPin");
        field->clear();
        QTest::keyClicks(field, pin);
        QTest::keyClick(field, Qt::Key_Return);
        // The message label's text after Enter tells the caller how the prompt took that PIN.
        return prompt->findChild<QLabel*>("approvalMessage")->text();
    }
    void voidFirstLine(SalesHistoryScreen* screen, DialogScript& script) {
        // Waits until every scripted answer has been used and no modal widget is left, so the
        // journal is read only after the void has run its course.
        clickLater(screen->findChildren<QAbstractButton*>("voidButton").first());
        waitFor([&] { return script.unanswered() == 0 && !QApplication::activeModalWidget(); },
                "the void's dialogs to close");
    }
    struct Journal {
        std::int64_t events = 0;
        QString approvedBy;
    };
    // Reads the number of rows in void_journal and the approver of the newest row by seq; if the
    // query yields no row, the default Journal with 0 events is returned.
    Journal journal() {
        Journal j;
        auto n = store().database().prepare(
            "SELECT count(*), (SELECT approved_by FROM void_journal ORDER BY seq DESC LIMIT 1) "
            "FROM void_journal");
        if (n.step()) j = {n.int64(0), n.text(1)};
        return j;
    }
    std::optional<Product> bread;
};

// With approvals off, only the reason dialog appears, one void is journaled and no approver is
// recorded.
TEST_F(VoidApprovalTest, WithTheSettingOffACashiersVoidAsksNobody) {
    sellBread();
    auto screen = open(cashierId());
    DialogScript script;
    script.then(reason());
    voidFirstLine(screen.get(), script);
    EXPECT_EQ(script.strays(), 0);
    EXPECT_EQ(script.titles(), QStringList{"Void item"});
    EXPECT_EQ(journal().events, 1);
    EXPECT_EQ(journal().approvedBy, "");
}

// A wrong PIN leaves the prompt open and says "Incorrect PIN"; the right one closes it, voids the
// sale and records "Admin" as approver.
TEST_F(VoidApprovalTest, WithTheSettingOnAWrongPinIsRefusedAndTheRightOneIsRecorded) {
    own_settings::setApprovalsRequired(store(), true);
    sellBread();
    auto screen = open(cashierId());
    QString what, afterWrong;
    DialogScript script;
    script.then(reason()).then([&](QWidget* d) {
        what = d->findChild<QLabel*>("approvalWhat")->text();
        // Captured before the right PIN is typed, so it holds the reaction to the wrong one.
        afterWrong = enterPin(d, "1111");
        EXPECT_TRUE(d->isVisible());
        enterPin(d, kOwnAdminPin);
    });
    voidFirstLine(screen.get(), script);
    EXPECT_EQ(script.strays(), 0);
    EXPECT_EQ(script.titles(), QStringList({"Void item", "Administrator's approval"}));
    EXPECT_EQ(what, "Void Bread x1");
    EXPECT_EQ(afterWrong, "Incorrect PIN");
    EXPECT_EQ(journal().events, 1);
    EXPECT_EQ(journal().approvedBy, "Admin");
    EXPECT_TRUE(store().getSales().first().voided);
}

// Escape in the PIN prompt cancels the whole void: nothing is journaled and the sale stays
// unvoided.
TEST_F(VoidApprovalTest, ACancelledPromptLeavesTheLineAndTheAdministratorIsNeverAsked) {
    own_settings::setApprovalsRequired(store(), true);
    sellBread();
    {
        auto screen = open(cashierId());
        DialogScript script;
        script.then(reason()).then([](QWidget* d) {
            QTest::keyClick(d->findChild<QLineEdit*>("approvalPin"), Qt::Key_Escape);
        });
        voidFirstLine(screen.get(), script);
        EXPECT_EQ(journal().events, 0);
        EXPECT_FALSE(store().getSales().first().voided);
    }
    // The administrator's own list: they are the approver.
    auto screen = open(std::nullopt);
    DialogScript script;
    script.then(reason());
    voidFirstLine(screen.get(), script);
    EXPECT_EQ(script.strays(), 0);
    EXPECT_EQ(journal().events, 1);
    EXPECT_EQ(journal().approvedBy, "");
}

// The fifth wrong PIN already answers with the lock, and the right PIN typed afterwards gets the
// same answer; the sign-in lockout for the administrator stays untouched, with no failures and no
// time remaining.
TEST_F(VoidApprovalTest, FiveWrongPinsLockApprovalsForAQuarterHourButNotTheSignIn) {
    own_settings::setApprovalsRequired(store(), true);
    sellBread();
    auto screen = open(cashierId());
    QStringList messages;
    DialogScript script;
    script.then(reason()).then([&](QWidget* d) {
        for (int i = 0; i < 5; ++i) messages << enterPin(d, "1111");
        // Locked: the right PIN is not looked at.
        messages << enterPin(d, kOwnAdminPin);
        EXPECT_FALSE(d->findChild<QLineEdit*>("approvalPin")->isHidden());
        QTest::keyClick(d->findChild<QLineEdit*>("approvalPin"), Qt::Key_Escape);
    });
    voidFirstLine(screen.get(), script);
    const QString locked = "Approvals are locked. Too many wrong PINs. Try again in 15:00.";
    EXPECT_EQ(messages, QStringList({"Incorrect PIN", "Incorrect PIN", "Incorrect PIN",
                                     "Incorrect PIN", locked, locked}));
    EXPECT_EQ(journal().events, 0);
    // The administrator still signs in.
    const std::int64_t admin = *store().getAdminUser()->id;
    EXPECT_EQ(PinLockout::current().remainingMs(admin), 0);
    EXPECT_EQ(PinLockout::current().failures(admin), 0);

    // The prompt opens locked until the quarter hour is over, then approves.
    clock().advance(14 * 60'000);
    QString shown;
    DialogScript again;
    again.then(reason()).then([&](QWidget* d) {
        shown = d->findChild<QLabel*>("approvalMessage")->text();
        clock().advance(60'000);
        enterPin(d, kOwnAdminPin);
    });
    voidFirstLine(screen.get(), again);
    EXPECT_EQ(shown, "Approvals are locked. Too many wrong PINs. Try again in 1:00.");
    EXPECT_EQ(journal().approvedBy, "Admin");
}

// The Settings card's checkbox and the set-up guide's checkbox both write the same stored setting,
// and each shows what the other saved.
TEST_F(VoidApprovalTest, SettingsAndTheSetUpGuideKeepTheSettingInTheDatabase) {
    ApprovalsCard card;
    card.show();
    auto* box = card.findChild<QCheckBox*>("approvalsRequired");
    EXPECT_FALSE(box->isChecked());
    QTest::mouseClick(box, Qt::LeftButton);
    EXPECT_TRUE(own_settings::approvalsRequired(store()));

    SetupGuide guide(*store().getAdminUser()->id);
    guide.resize(1024, 600);
    guide.show();
    guide.loadData();
    while (guide.currentStep() != SetupGuide::ShopDetails) guide.back();
    auto* asked = guide.findChild<QCheckBox*>("guideApprovals");
    EXPECT_TRUE(asked->isChecked());
    asked->setChecked(false);
    // Leaving the step with next() is what saves the unchecked box.
    guide.next();
    EXPECT_FALSE(own_settings::approvalsRequired(store()));
    // The card shows the new value only after refresh() reads the store again.
    card.refresh();
    EXPECT_FALSE(box->isChecked());
}

}  // namespace
