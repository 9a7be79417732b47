// Store, keyring and share errors at the till end in a red message, with the cart kept.
#include "app/screens/till/cashier_pos_screen.h"
#include "app/services/sync/key_manager.h"
#include "app/services/sync/sync_secret_store.h"
#include "app/ui/snackbar.h"
#include "gui/pos_test_support.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace kestrava;
using namespace kestrava::test;

namespace {

// Sets the single-device ledger preference and creates the Bread product before any screen opens.
class PosGuardTest : public PosFixture {
  protected:
    void SetUp() override {
        PosFixture::SetUp();
        platform().preferences->setValue(Preferences::kLedgerSingleDeviceAck, true);
        bread = product("Bread", 1.25, 10);
    }
    // Adds Bread twice, leaving one cart line of quantity 2, the state that expectCartKept checks
    // for.
    std::unique_ptr<CashierPosScreen> open() {
        auto screen = std::make_unique<CashierPosScreen>(cashierId(), false);
        screen->resize(1280, 720);
        screen->show();
        screen->loadData();
        settle();
        screen->addToCart(bread);
        screen->addToCart(bread);
        return screen;
    }
    // Returns an answer that clicks the payment tile named method; clickLater defers the click so
    // it happens while the dialog is running.
    static DialogScript::Answer choose(const char* method) {
        return [method](QWidget* d) { clickLater(d->findChild<QAbstractButton*>(method)); };
    }
    // The sale did not happen and the cart is as it was.
    void expectCartKept(CashierPosScreen& screen) {
        EXPECT_TRUE(store().getSales().isEmpty());
        ASSERT_EQ(screen.cart().size(), 1);
        EXPECT_EQ(screen.cart()[0].qty, 2);
        EXPECT_TRUE(child(&screen, "completeSale")->isEnabled());
    }
    Product bread;
};

TEST_F(PosGuardTest, CreditBookThatCannotBeReadEndsTheCheckoutNotTheProgram) {
    // Renaming the table makes every read of customers fail.
    store().database().exec("ALTER TABLE customers RENAME TO customers_away");
    auto screen = open();
    DialogScript script;
    script.then(choose("CREDIT"));
    QTest::mouseClick(child(screen.get(), "completeSale"), Qt::LeftButton);
    settle();
    // Zero unanswered shows that the payment dialog did open and the credit choice was made.
    EXPECT_EQ(script.unanswered(), 0);
    // Streaming the actual text prints it when the check fails.
    EXPECT_TRUE(currentSnackText(screen.get()).startsWith("Could not open the credit book: "))
        << currentSnackText(screen.get()).toStdString();
    expectCartKept(*screen);
}

TEST_F(PosGuardTest, ANewCustomerThatCannotBeSavedIsToldInThePickerWhichStaysOpen) {
    // The trigger aborts every insert into customers with that message, so saving a customer fails
    // as it would on a full disk.
    store().database().exec(
        "CREATE TRIGGER full BEFORE INSERT ON customers BEGIN SELECT RAISE(ABORT, 'database or "
        "disk is full'); "
        "END");
    auto screen = open();
    QString told;
    bool pickerStillOpen = false;
    DialogScript script;
    // The answers follow the order the dialogs open in: payment method, picker, contact form, and
    // the picker again once the save has failed.
    script.then(choose("CREDIT"))
        .then([](QWidget* picker) {
            clickLater(picker->findChild<QAbstractButton*>("New customer"));
        })
        .then([](QWidget* contact) {
            EXPECT_EQ(contact->objectName(), "contactDialog");
            contact->findChild<QLineEdit*>("name")->setText("Corner Shop");
            clickLater(contact->findChild<QAbstractButton*>("save"));
        })
        .then([&](QWidget* picker) {  // back in the picker, which says what happened
            told = currentSnackText(picker);
            pickerStillOpen = picker->isVisible();
            clickLater(picker->findChild<QAbstractButton*>("Cancel"));
        });
    QTest::mouseClick(child(screen.get(), "completeSale"), Qt::LeftButton);
    settle();
    EXPECT_EQ(script.unanswered(), 0);
    // The picker's message is its own prefix followed by the database's error text.
    EXPECT_EQ(told, "The customer was not saved: database or disk is full");
    EXPECT_TRUE(pickerStillOpen);
    expectCartKept(*screen);
}

TEST_F(PosGuardTest, AResetTheKeyringRefusedIsNotReportedAsDone) {
    // The stored key is 64 'a' characters.
    QString kept = QString(64, QLatin1Char('a'));
    // The fake keyring refuses every removal and answers Ok, returning the kept key, for every
    // other operation.
    auto secrets =
        std::make_shared<KeyringSecretStore>([&kept](KeyringOp op, const QString&, const QString&) {
            if (op == KeyringOp::Remove)
                return KeyringAnswer{KeyringAnswer::Status::Denied, {}, {}};
            return KeyringAnswer{KeyringAnswer::Status::Ok, kept, {}};
        });
    platform().secrets = secrets;
    auto screen = open();
    DialogScript script;
    script.then([](QWidget* d) { clickLater(d->findChild<QAbstractButton*>("Reset")); });
    // The script confirms Reset, so the refused removal is what the screen has to report.
    screen->resetSyncPassphrase();
    EXPECT_EQ(currentSnackText(screen.get()),
              "The sync passphrase was not reset: the system keyring is locked or refused access. "
              "Unlock it "
              "(or allow Kestrava) and try again.");
    // The key can still be read, so nothing was reset.
    EXPECT_TRUE(KeyManager(secrets.get()).hasKey());
}

TEST_F(PosGuardTest, SharingAReceiptWithNowhereToShareSaysSoOverTheReceipt) {
    // With no share service available, sharing has nowhere to go.
    platform().share.reset();
    auto screen = open();
    QString told;
    DialogScript script;
    script.then(choose("CASH"))
        .then([](QWidget* d) {
            // Cash of 5 covers the two Bread lines.
            d->findChild<QLineEdit*>("amountField")->setText("5");
            clickLater(d->findChild<QAbstractButton*>("Confirm"));
        })
        .then([&](QWidget* d) {
            EXPECT_EQ(d->windowTitle(), "Sale completed");
            // Clicks the share button directly, so the snack is already showing when it is read on
            // the next line.
            for (auto* b : d->findChildren<QAbstractButton*>())
                if (b->text() == "Share via WhatsApp") b->click();
            told = currentSnackText(d);
            clickLater(d->findChild<QAbstractButton*>("Done"));
        });
    QTest::mouseClick(child(screen.get(), "completeSale"), Qt::LeftButton);
    settle();
    EXPECT_EQ(script.unanswered(), 0);
    EXPECT_EQ(told, "Receipt not shared: sharing is not available on this device");
    // A failed share leaves the completed sale recorded.
    EXPECT_EQ(store().getSales().size(), 1);  // the sale stands
}

}  // namespace
