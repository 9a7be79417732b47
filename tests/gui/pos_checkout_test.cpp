/*
 * Drives the till's checkout through its real dialogs: a three-line cash sale end to end, cash
 * amounts and EcoCash codes by table, a credit sale in ZiG, a failed database write, a second
 * checkout while one runs, and cancelling. Each test makes products, opens the till with open(),
 * fills the cart, queues answers in a DialogScript and then starts checkout; each answer runs
 * inside the loop of the dialog it is given to, in the order the dialogs appear. After settle()
 * the tests compare stored sales, stock, cart and snackbar text with what the dialogs showed.
 */
#include "app/models/ledger.h"
#include "app/screens/till/cashier_pos_screen.h"
#include "app/ui/snackbar.h"
#include "gui/pos_test_support.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

using namespace kestrava;
using namespace kestrava::test;

namespace {

// Fixture for every checkout test here, including the parameterised cash and EcoCash suites
// derived from it.
class PosCheckoutTest : public PosFixture {
protected:
    void SetUp() override {
        PosFixture::SetUp();
        // Every test in this fixture and those derived from it starts with this preference already
        // true.
        platform().preferences->setValue(Preferences::kLedgerSingleDeviceAck, true);
    }
    // Shown, loaded and settled before returning, so products are in place when a test adds to the
    // cart; the unique_ptr ends the screen with the test.
    std::unique_ptr<CashierPosScreen> open() {
        auto screen = std::make_unique<CashierPosScreen>(cashierId(), false);
        screen->resize(1280, 720);
        screen->show();
        screen->loadData();
        settle();
        return screen;
    }
    // An answer for the payment method dialog: checks its title, then queues a click on the button
    // named after the method, e.g. "CASH" or "CREDIT".
    static DialogScript::Answer choose(const char* method) {
        return [method](QWidget* d) {
            EXPECT_EQ(d->windowTitle(), "Payment Method");
            clickLater(d->findChild<QAbstractButton*>(method));
        };
    }
    // An answer for the sale-completed dialog that can copy out the receipt text and the change
    // shown; a missing changeValue label gives an empty string.
    static DialogScript::Answer done(QString* receipt = nullptr, QString* change = nullptr) {
        return [receipt, change](QWidget* d) {
            EXPECT_EQ(d->windowTitle(), "Sale completed");
            if (receipt) *receipt = d->findChild<QPlainTextEdit*>("receiptText")->toPlainText();
            if (change) {
                auto* c = d->findChild<QLabel*>("changeValue");
                *change = c ? c->text() : QString();
            }
            clickLater(d->findChild<QAbstractButton*>("Done"));
        };
    }
};

// Two loaves make one cart line of quantity 2, so the cart has three lines from four additions.
TEST_F(PosCheckoutTest, ThreeLineCashSaleWritesRowsLowersStockAndOffersTheReceipt) {
    const Product bread = product("Bread", 1.25, 10);
    const Product milk = product("Milk 1L", 3.10, 4);
    const Product eggs = product("Eggs", 0.25, 30);
    auto screen = open();
    screen->addToCart(bread);
    screen->addToCart(bread);
    screen->addToCart(milk);
    screen->addToCart(eggs);

    QString receipt, change, dueText;
    DialogScript script;
    script.then(choose("CASH"))
        .then([&](QWidget* d) {
            EXPECT_EQ(d->windowTitle(), "Cash Received");
            dueText = d->findChild<QLabel*>("totalDue")->text();
            // $2.50 + $3.10 + $0.25 = $5.85 due; 8.35 handed over leaves $2.50 change.
            d->findChild<QLineEdit*>("amountField")->setText("8.35");
            clickLater(d->findChild<QAbstractButton*>("Confirm"));
        })
        .then(done(&receipt, &change));
    QTest::mouseClick(child(screen.get(), "completeSale"), Qt::LeftButton);
    settle();

    // Zero left means the payment, cash and receipt dialogs were each met in turn.
    EXPECT_EQ(script.unanswered(), 0);
    EXPECT_EQ(dueText, "Total due: $ 5.85");
    EXPECT_EQ(change, "USD 2.50");
    const QStringList lines = receipt.split('\n');
    ASSERT_GE(lines.size(), 16);
    EXPECT_EQ(lines[0], "KESTRAVA");
    EXPECT_TRUE(lines[5].startsWith("Ref: ")) << lines[5].toStdString();
    EXPECT_EQ(lines[7], "Bread");
    EXPECT_EQ(lines[8], "  2 x $1.25 = $2.50");
    EXPECT_TRUE(receipt.contains("TOTAL: USD 5.85\nPayment: Cash\nCash received: USD 8.35\nChange due: USD 2.50\n"));

    const QList<SaleRecord> rows = store().getSales();
    // One stored row per cart line, all sharing one sale group and timestamp; cash sales carry
    // "CASH" in ecocashCode.
    ASSERT_EQ(rows.size(), 3);
    for (const SaleRecord& r : rows) {
        EXPECT_EQ(r.saleGroupId, rows[0].saleGroupId);
        EXPECT_EQ(r.timestamp, now());
        EXPECT_EQ(r.ecocashCode, "CASH");
        EXPECT_EQ(r.cashierId, cashierId());
    }
    // Stock drops by each line's quantity: 10 − 2, 4 − 1 and 30 − 1.
    EXPECT_EQ(stockOf(*bread.id), 8);
    EXPECT_EQ(stockOf(*milk.id), 3);
    EXPECT_EQ(stockOf(*eggs.id), 29);
    EXPECT_TRUE(screen->cart().isEmpty());
    // The screen's own product list shows the new stock, so it was loaded again after the sale.
    EXPECT_EQ(screen->products()[0].qtyStock, 8);  // reloaded
    EXPECT_EQ(currentSnackText(screen.get()), "Sale completed");
}

// One typed amount in the cash dialog, with the change panel, error and receipt figures it should
// give.
struct CashEntry {
    const char* name;
    const char* typed;
    const char* panelTitle;  // "" when no panel
    const char* panelValue;
    const char* error;       // after Confirm; "" when accepted
    const char* received;    // the receipt's cash received and change, when accepted
    const char* changeDue;
};
// Test names and failure messages show the case, not its bytes.
void PrintTo(const CashEntry& c, std::ostream* os) { *os << c.name; }

// Reuses the checkout fixture's setup and helpers for each cash entry.
class PosCashDialogTest : public PosCheckoutTest, public ::testing::WithParamInterface<CashEntry> {};

TEST_P(PosCashDialogTest, ShowsChangeOrShortfallAndChecksTheAmount) {
    // 2 × $1.25 + $3.10 = $5.60, which at 18.5 rand to the dollar is R 103.60 due in every case.
    store().setRate("ZAR", 18.5);
    const Product bread = product("Bread", 1.25, 10);
    const Product milk = product("Milk 1L", 3.10, 10);
    auto screen = open();
    screen->setActiveCurrency("ZAR");
    screen->addToCart(bread);
    screen->addToCart(bread);
    screen->addToCart(milk);
    const CashEntry c = GetParam();
    QString title, value, error, due, label;
    bool panelShown = false;
    DialogScript script;
    script.then(choose("CASH")).then([&](QWidget* d) {
        due = d->findChild<QLabel*>("totalDue")->text();
        auto* field = d->findChild<QLineEdit*>("amountField");
        QTest::keyClicks(field, c.typed);
        // Read before Confirm: the panel follows the typing, not the confirmation.
        panelShown = d->findChild<QWidget*>("changePanel")->isVisible();
        title = d->findChild<QLabel*>("changeTitle")->text();
        value = d->findChild<QLabel*>("changeValue")->text();
        QTest::mouseClick(d->findChild<QAbstractButton*>("Confirm"), Qt::LeftButton);
        auto* err = d->findChild<QLabel*>("errorText");
        error = err->isVisible() ? err->text() : QString();
        // A refused amount leaves the dialog open; Cancel ends checkout so no sale is stored.
        if (d->isVisible()) clickLater(d->findChild<QAbstractButton*>("Cancel"));
    });
    QString receipt;
    // The receipt answer is planned only for entries expected to be accepted.
    if (std::string(c.error).empty()) script.then(done(&receipt));
    screen->checkout();
    settle();
    EXPECT_EQ(due, "Total due: R 103.60");
    // 2 x $1.25 + $3.10 = $5.60 at R 18.50 to the dollar: the receipt speaks rand throughout.
    if (std::string(c.error).empty()) {
        EXPECT_TRUE(receipt.contains(
            QStringLiteral("TOTAL: ZAR 103.60\nRate: 1 USD = ZAR 18.50\nTotal in USD: $5.60\n"
                           "Payment: Cash\nCash received: ZAR %1\n"
                           "Change due: ZAR %2\n")
                .arg(c.received, c.changeDue)))
            << receipt.toStdString();
    }
    // A case with an empty panelTitle, such as Comma or Empty, expects no panel at all.
    EXPECT_EQ(panelShown, std::string(c.panelTitle).size() > 0);
    if (panelShown) {
        EXPECT_EQ(title, c.panelTitle);
        EXPECT_EQ(value, c.panelValue);
    }
    EXPECT_EQ(error, c.error);
    // Two rows on success, one for bread and one for milk; none after a refusal.
    EXPECT_EQ(store().getSales().size(), std::string(c.error).empty() ? 2 : 0);
    // The cart is emptied only by a completed sale.
    EXPECT_EQ(screen->cart().isEmpty(), std::string(c.error).empty());
}

// Short: R 103.60 − 100 = R 3.60. Over and Exponent: 110 − 103.60 = R 6.40, 1.1e2 being read as
// 110. Comma and Empty give no number at all.
INSTANTIATE_TEST_SUITE_P(
    Entries, PosCashDialogTest,
    ::testing::Values(CashEntry{"Short", "100", "AMOUNT SHORT BY", "R 3.60", "Less than total due",
                                "", ""},
                      CashEntry{"Over", "110", "CHANGE DUE", "R 6.40", "", "110.00", "6.40"},
                      CashEntry{"Exact", "103.60", "CHANGE DUE", "R 0.00", "", "103.60", "0.00"},
                      CashEntry{"Comma", "1,000", "", "", "Enter an amount", "", ""},
                      CashEntry{"Empty", "", "", "", "Enter an amount", "", ""},
                      // Never a shortfall: no customer hands over less than nothing.
                      CashEntry{"Negative", "-5", "", "", "Not a valid amount", "", ""},
                      CashEntry{"Exponent", "1.1e2", "CHANGE DUE", "R 6.40", "", "110.00", "6.40"}),
    [](const auto& info) { return std::string(info.param.name); });

// One typed EcoCash approval code and what should be stored, empty when the code is refused.
struct EcoCashEntry {
    const char* name;
    const char* typed;
    const char* stored;  // "" when refused
};
// Test names and failure messages show the case, not its bytes.
void PrintTo(const EcoCashEntry& c, std::ostream* os) { *os << c.name; }

// Reuses the checkout fixture's setup and helpers for each code.
class PosEcoCashTest : public PosCheckoutTest, public ::testing::WithParamInterface<EcoCashEntry> {};

TEST_P(PosEcoCashTest, CodeIsNormalisedAndChecked) {
    const Product bread = product("Bread", 1.0, 10);
    auto screen = open();
    screen->addToCart(bread);
    const EcoCashEntry e = GetParam();
    QString error;
    DialogScript script;
    script.then(choose("ECOCASH")).then([&](QWidget* d) {
        EXPECT_EQ(d->windowTitle(), "EcoCash Approval Code");
        // Set directly rather than typed, so surrounding spaces and lower case reach the dialog as
        // written.
        d->findChild<QLineEdit*>("codeField")->setText(e.typed);
        QTest::mouseClick(d->findChild<QAbstractButton*>("Confirm"), Qt::LeftButton);
        auto* err = d->findChild<QLabel*>("errorText");
        error = err->isVisible() ? err->text() : QString();
        // A refused code keeps the dialog open; Cancel ends checkout without a sale.
        if (d->isVisible()) clickLater(d->findChild<QAbstractButton*>("Cancel"));
    });
    QString receipt;
    // The receipt answer is planned only for codes expected to be accepted.
    if (std::string(e.stored).size()) script.then(done(&receipt));
    screen->checkout();
    settle();
    if (std::string(e.stored).empty()) {
        EXPECT_EQ(error, "Invalid code format");
        EXPECT_TRUE(store().getSales().isEmpty());
    } else {
        ASSERT_EQ(store().getSales().size(), 1);
        EXPECT_EQ(store().getSales()[0].ecocashCode, e.stored);
        EXPECT_TRUE(receipt.contains(QString("Payment: EcoCash (") + e.stored + ")"));
    }
}

// LowerWithSpaces is trimmed and upper-cased; FiveDigits has one digit fewer than it, and Dash
// uses '-' for '.', so both are refused.
INSTANTIATE_TEST_SUITE_P(Codes, PosEcoCashTest,
                         ::testing::Values(EcoCashEntry{"LowerWithSpaces", "  mp260813.ab12 ", "MP260813.AB12"},
                                           EcoCashEntry{"FiveDigits", "MP26081.AB12", ""},
                                           EcoCashEntry{"Dash", "MP260813-AB12", ""}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PosCheckoutTest, ZigCreditSaleWritesTheRowAndTheCreditEntry) {
    store().setRate("ZiG", 27);
    Customer other;
    other.name = "Alpha Stores";
    // A second customer, so the search below has a name to filter out.
    store().insertCustomer(other);
    Customer shop;
    shop.name = "Corner Shop";
    const std::int64_t shopId = store().insertCustomer(shop);
    const Product bread = product("Bread", 1.50, 10);
    auto screen = open();
    // The ZiG chip is pressed as a cashier would, rather than set through setActiveCurrency.
    QTest::mouseClick(child(screen.get(), "chip_ZiG"), Qt::LeftButton);
    screen->addToCart(bread);
    screen->addToCart(bread);

    bool sellEnabledBefore = true;
    QString payBy;
    DialogScript script;
    script.then(choose("CREDIT"))
        .then([&](QWidget* d) {
            EXPECT_EQ(d->windowTitle(), "Sell on credit to\u2026");
            auto* sell = d->findChild<QAbstractButton*>("Sell on credit");
            // Read before a customer is chosen; the test expects selling on credit to be disabled
            // until then.
            sellEnabledBefore = sell->isEnabled();
            // "corner" is expected to leave only Corner Shop in the list, whatever the case of the
            // name.
            QTest::keyClicks(d->findChild<QLineEdit*>("customerSearch"), "corner");
            auto* list = d->findChild<QListWidget*>("customerList");
            EXPECT_EQ(list->count(), 1);
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                              list->visualItemRect(list->item(0)).center());
            // Queued, so the date picker opens from the credit dialog's own loop and becomes the
            // next dialog answered.
            clickLater(d->findChild<QAbstractButton*>("payByButton"));
        })
        .then([&](QWidget* d) {  // the date picker opens on today + 7
            clickLater(d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok));
        })
        .then([&](QWidget* d) {  // back in the picker, once it has taken the date
            auto* payByButton = d->findChild<QAbstractButton*>("payByButton");
            // Waits until the button no longer says "not set", since the date reaches it only
            // after the picker has closed.
            waitFor([payByButton] { return !payByButton->text().contains("not set"); },
                    "the picker to take the date");
            payBy = payByButton->text();
            clickLater(d->findChild<QAbstractButton*>("Sell on credit"));
        })
        .then(done());
    screen->checkout();
    settle();
    EXPECT_EQ(script.unanswered(), 0);
    EXPECT_FALSE(sellEnabledBefore);
    // Today plus the 7 days the picker opens on, as the date printed on the button and stored as
    // the due date.
    const QDate due = QDateTime::fromMSecsSinceEpoch(now()).date().addDays(7);
    EXPECT_EQ(payBy, "Pay by: " + due.toString("yyyy-MM-dd"));

    const QList<SaleRecord> rows = store().getSales();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].currencyUsed, "ZiG");
    EXPECT_DOUBLE_EQ(rows[0].rateAtSale, 27);
    // $1.50 × 2 = $3.00, stored in dollars alongside the ZiG rate of 27.
    EXPECT_DOUBLE_EQ(rows[0].totalUsdEquiv, 3.0);
    EXPECT_EQ(rows[0].ecocashCode, "CREDIT");
    const QList<CreditEntry> entries = store().getCreditEntries(shopId);
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0].type, "SALE");
    EXPECT_DOUBLE_EQ(entries[0].amountUsd, 3.0);
    EXPECT_DOUBLE_EQ(entries[0].rate, 27);
    EXPECT_EQ(entries[0].description, "Bread x2");
    EXPECT_EQ(entries[0].saleGroupId, rows[0].saleGroupId);
    // The due date is kept as milliseconds at the start of that day.
    EXPECT_EQ(entries[0].dueDate, due.startOfDay().toMSecsSinceEpoch());
    EXPECT_EQ(currentSnackText(screen.get()), "Sale recorded on Corner Shop's credit");
}

TEST_F(PosCheckoutTest, FailedWriteStoresNothingKeepsTheCartAndSaysSo) {
    const Product bread = product("Bread", 1.25, 10);
    const Product milk = product("Milk", 3.10, 10);
    auto screen = open();
    screen->addToCart(bread);
    screen->addToCart(milk);
    const QList<CartItem> before = screen->cart();
    // Lets the first row into sales and aborts the second, so the sale fails part-way through its
    // two rows.
    store().database().exec(
        "CREATE TRIGGER fail_second BEFORE INSERT ON sales WHEN (SELECT count(*) FROM sales) >= 1 "
        "BEGIN SELECT RAISE(ABORT, 'disk I/O error'); END");
    DialogScript script;
    script.then(choose("CASH")).then([](QWidget* d) {
        d->findChild<QLineEdit*>("amountField")->setText("10");
        clickLater(d->findChild<QAbstractButton*>("Confirm"));
    });
    screen->checkout();
    settle();
    // A receipt dialog would have found no answer left and been counted here.
    EXPECT_EQ(script.strays(), 0);  // no receipt offer
    // The bread row, written before the abort, is gone too, and stock is untouched, so none of the
    // sale remains.
    EXPECT_TRUE(store().getSales().isEmpty());
    EXPECT_EQ(stockOf(*bread.id), 10);
    // The cart keeps both lines and Complete Sale stays usable, so the cashier can try again.
    EXPECT_EQ(screen->cart(), before);
    EXPECT_TRUE(child(screen.get(), "completeSale")->isEnabled());
    EXPECT_EQ(currentSnackText(screen.get()), "Sale not saved \u2014 nothing was recorded. Please try again.");
}

TEST_F(PosCheckoutTest, ASecondCompleteSaleWhileOneRunsDoesNothing) {
    const Product bread = product("Bread", 1.0, 10);
    auto screen = open();
    screen->addToCart(bread);
    bool enabledDuring = true;
    DialogScript script;
    // Runs while the payment dialog is on top: the button is read, then checkout is called and
    // Enter pressed, both expected to be refused while this sale runs.
    script.then([&](QWidget* d) {
              auto* complete = child<QPushButton>(screen.get(), "completeSale");
              enabledDuring = complete->isEnabled();
              screen->checkout();  // and Enter, through the same guard
              QTest::keyClick(screen.get(), Qt::Key_Return);
              clickLater(d->findChild<QAbstractButton*>("CASH"));
          })
        .then([](QWidget* d) {
            d->findChild<QLineEdit*>("amountField")->setText("1");
            clickLater(d->findChild<QAbstractButton*>("Confirm"));
        })
        .then(done());
    screen->checkout();
    settle();
    EXPECT_FALSE(enabledDuring);
    // Exactly three dialogs: neither the second checkout nor Enter opened another payment dialog.
    EXPECT_EQ(script.titles(), QStringList({"Payment Method", "Cash Received", "Sale completed"}));
    EXPECT_EQ(store().getSales().size(), 1);
    EXPECT_EQ(stockOf(*bread.id), 9);
}

TEST_F(PosCheckoutTest, CancellingAnyDialogSellsNothing) {
    const Product bread = product("Bread", 1.0, 10);
    auto screen = open();
    screen->addToCart(bread);
    DialogScript script;
    // The first checkout's payment dialog is turned down as Escape would, queued so it happens
    // inside its loop.
    script.then([](QWidget* d) { QMetaObject::invokeMethod(d, "reject", Qt::QueuedConnection); })
        .then(choose("CREDIT"))
        .then([](QWidget* d) { clickLater(d->findChild<QAbstractButton*>("Cancel")); });
    // Three answers cover two checkouts: the first ends at the turned-down payment dialog, the
    // second at Cancel in the credit dialog.
    screen->checkout();
    screen->checkout();
    settle();
    EXPECT_EQ(script.unanswered(), 0);
    EXPECT_TRUE(store().getSales().isEmpty());
    // The single cart line survives both cancelled checkouts.
    EXPECT_EQ(screen->cart().size(), 1);
}

}  // namespace
