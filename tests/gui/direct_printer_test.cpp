// The till with a thermal printer driven directly: the drawer on cash sales and from the menu,
// printing and its failures, reprints from the sales history, and the printer settings. The
// printer is a plain file standing in for a USB printer device, or a listener on this machine.
#include "app/models/ledger.h"
#include "app/screens/reports/cashup_screen.h"
#include "app/screens/reports/sales_history_screen.h"
#include "app/screens/settings/admin_settings_screen.h"
#include "app/screens/till/cashier_pos_screen.h"
#include "app/screens/till/pos_side_menu.h"
#include "app/services/checkout_service.h"
#include "app/services/printing/print_service.h"
#include "app/services/printing/receipt_printer.h"
#include "app/ui/snackbar.h"
#include "core/escpos_reader.h"
#include "core/fake_printer.h"
#include "gui/pos_test_support.h"

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTcpServer>
#include <QTest>

using namespace kestrava;
using namespace kestrava::test;
using kestrava::testing::FakeNetworkPrinter;
using kestrava::testing::PrintedJob;
using kestrava::testing::readEscPos;

namespace {

// Calls `then` from inside the dialog's loop once `ready` holds (a failure is recorded when it
// never does, and `then` still runs so the dialog closes).
void whenReady(QWidget*, const std::function<bool()>& ready, const std::function<void()>& then) {
    // The widget argument is not used. The callers nest whenReady calls so that each step starts
    // only after the previous one has been seen.
    waitFor(ready, "the printer");
    then();
}

// Each test gets a fresh empty file as the ESC/POS device. printed() and job() read back whatever
// bytes the jobs wrote to it.
class DirectPrinterTest : public PosFixture {
  protected:
    void SetUp() override {
        PosFixture::SetUp();
        prefs().setValue(Preferences::kLedgerSingleDeviceAck, true);
        // Opening with WriteOnly creates or truncates the file, so every test starts with nothing
        // printed.
        device = dir.filePath("lp0");
        QFile f(device);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        useTarget("device:" + device);
    }
    KeyValueStore& prefs() { return *platform().preferences; }
    void useTarget(const QString& target) {
        prefs().setValue("receipt_printer_kind", "escpos");
        prefs().setValue("receipt_printer_target", target);
    }
    QByteArray printed() const {
        QFile f(device);
        // A file that cannot be opened reads as empty, which counts as nothing printed.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Parses the device's bytes into pulses, cuts and texts for the assertions.
    PrintedJob job() const { return readEscPos(printed()); }

    std::unique_ptr<CashierPosScreen> openPos(bool admin) {
        // An administrator's screen gets adminId and the admin flag. Otherwise the cashier's id is
        // used.
        auto screen = std::make_unique<CashierPosScreen>(admin ? adminId() : cashierId(), admin);
        screen->resize(1280, 720);
        screen->show();
        // The data is loaded and events are settled before the screen is returned, so products are
        // ready to add to the cart.
        screen->loadData();
        settle();
        return screen;
    }
    // Types `text` into the payment dialog's `field` and confirms it.
    static DialogScript::Answer typeAndConfirm(const char* field, const char* text) {
        return [field, text](QWidget* d) {
            // The field and the button are found by object name inside the dialog that is open.
            d->findChild<QLineEdit*>(field)->setText(text);
            clickLater(d->findChild<QAbstractButton*>("Confirm"));
        };
    }
    static DialogScript::Answer choose(const char* method) {
        return [method](QWidget* d) { clickLater(d->findChild<QAbstractButton*>(method)); };
    }
    // "Print" in the receipt offer, then "Done" once the printer has the cut.
    DialogScript::Answer printThenDone(QStringList* snack = nullptr) {
        return [this, snack](QWidget* d) {
            // Done is clicked only after the cut is on the device, so the receipt's job has
            // finished writing before the dialog closes.
            clickLater(d->findChild<QAbstractButton*>("Print"));
            waitFor([this] { return printed().contains("\x1dV"); }, "the receipt's cut");
            // The snackbar is read before Done, while the dialog still exists.
            if (snack) *snack << currentSnackText(d);
            clickLater(d->findChild<QAbstractButton*>("Done"));
        };
    }
    QString device;
};

// name labels the case, method is the object name of the payment button to click, and pulses is
// how many drawer pulses the case expects.
struct PaymentCase {
    const char* name;
    const char* method;
    int pulses;
};

// Named in test lists by the case, not by its bytes.
void PrintTo(const PaymentCase& c, std::ostream* os) { *os << c.name; }

class DrawerOnSale : public DirectPrinterTest, public ::testing::WithParamInterface<PaymentCase> {};

TEST_P(DrawerOnSale, OnlyACashSaleOpensTheDrawerAndThePrintedReceiptNever) {
    Customer shop;
    shop.name = "Corner Shop";
    // The customer gives the credit path a first row in its customer list.
    store().insertCustomer(shop);
    const Product bread = product("Bread", 1.25, 10);
    auto screen = openPos(false);
    // Two breads at 1.25 make a total of 2.50.
    screen->addToCart(bread);
    screen->addToCart(bread);
    const QString method = GetParam().method;

    DialogScript script;
    script.then(choose(GetParam().method));
    if (method == "CASH") {
        // 10 is tendered against the 2.50 total.
        script.then(typeAndConfirm("amountField", "10"));
    } else if (method == "ECOCASH") {
        script.then(typeAndConfirm("codeField", "MP260813.AB12"));
    } else {
        // Clicks the centre of the first customer row, then sells on credit to that customer.
        script.then([](QWidget* d) {
            auto* list = d->findChild<QListWidget*>("customerList");
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                              list->visualItemRect(list->item(0)).center());
            clickLater(d->findChild<QAbstractButton*>("Sell on credit"));
        });
    }
    script.then(printThenDone());
    screen->checkout();
    settle();
    // Every scripted answer was used, so each expected dialog appeared.
    ASSERT_EQ(script.unanswered(), 0);
    ASSERT_EQ(store().getSales().size(), 1);

    const PrintedJob all = job();
    EXPECT_EQ(all.pulses.size(), GetParam().pulses);
    EXPECT_EQ(all.cuts, 1);
    EXPECT_TRUE(all.texts().contains("Bread"));
    if (GetParam().pulses) {
        // The pulse went out when the sale was recorded, before the receipt's own job.
        EXPECT_TRUE(printed().startsWith(QByteArray("\x1b@\x1bt\x13\x1bp\x00\x19\xfa", 10)));
    }
}

// The last argument names each instance after the case, for example "Cash", instead of by its
// bytes.
INSTANTIATE_TEST_SUITE_P(Payments, DrawerOnSale,
                         ::testing::Values(PaymentCase{"Cash", "CASH", 1},
                                           PaymentCase{"EcoCash", "ECOCASH", 0},
                                           PaymentCase{"Credit", "CREDIT", 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DirectPrinterTest, TheDrawerStaysShutWhenTheSettingIsOff) {
    prefs().setValue("cash_drawer_on_cash_sale", false);
    auto screen = openPos(false);
    screen->addToCart(product("Bread", 1.25, 10));
    DialogScript script;
    script.then(choose("CASH"))
        .then(typeAndConfirm("amountField", "5"))
        .then([](QWidget* d) { clickLater(d->findChild<QAbstractButton*>("Done")); });
    screen->checkout();
    settle();
    EXPECT_EQ(store().getSales().size(), 1);
    // Jobs go out in order: anything sent for the sale is on the device before this mark.
    sendToPrinterAsync(*PrinterTarget::parse("device:" + device), "MARK").waitForFinished();
    EXPECT_EQ(printed(), "MARK");
}

TEST_F(DirectPrinterTest, OpenDrawerInTheAdministratorsMenuPulsesEachTime) {
    auto screen = openPos(true);
    auto* menu = screen->findChild<PosSideMenu*>();
    for (int i = 0; i < 2; ++i) {
        QTest::mouseClick(child(screen.get(), "Menu"), Qt::LeftButton);
        QTest::mouseClick(child(menu, "Open drawer"), Qt::LeftButton);
    }
    // The two clicks may reach the device later, so the test waits until both pulses are there.
    ASSERT_TRUE(waitFor([&] { return job().pulses.size() == 2; }, "two drawer pulses"));
    EXPECT_EQ(job().cuts, 0);
    EXPECT_TRUE(job().texts().isEmpty());
    // A cashier's menu has no "Open drawer" entry.
    EXPECT_FALSE(openPos(false)->findChild<PosSideMenu*>()->entryTexts().contains("Open drawer"));

    // With the print dialog chosen there is nothing to pulse: it says so.
    prefs().setValue("receipt_printer_kind", "system");
    QTest::mouseClick(child(screen.get(), "Menu"), Qt::LeftButton);
    QTest::mouseClick(child(menu, "Open drawer"), Qt::LeftButton);
    EXPECT_TRUE(currentSnackText(screen.get()).startsWith("No thermal printer is set up"));
}

TEST_F(DirectPrinterTest, APrinterThatRefusesGivesPrintFailedAndPrintCanBePressedAgain) {
    quint16 port = 0;
    {
        QTcpServer gone;
        ASSERT_TRUE(gone.listen(QHostAddress::LocalHost, 0));
        port = gone.serverPort();
    }
    useTarget(QStringLiteral("tcp://127.0.0.1:%1").arg(port));
    // The drawer is turned off, so the print's connection attempt is the only one made.
    prefs().setValue("cash_drawer_on_cash_sale", false);
    auto screen = openPos(false);
    screen->addToCart(product("Bread", 1.25, 10));
    QStringList messages;
    DialogScript script;
    script.then(choose("ECOCASH"))
        .then(typeAndConfirm("codeField", "MP260813.AB12"))
        .then([&](QWidget* d) {
            auto* print = d->findChild<QAbstractButton*>("Print");
            clickLater(print);
            waitFor([d] { return currentSnackText(d).startsWith("Print failed: "); },
                    "the print failure");
            messages << currentSnackText(d);
            // Print stays enabled after the failure so it can be pressed again.
            EXPECT_TRUE(print->isEnabled());
            clickLater(d->findChild<QAbstractButton*>("Done"));
        });
    QElapsedTimer clock;
    clock.start();
    screen->checkout();
    settle();
    // The whole checkout, including the refused connection, must finish within 8000 ms.
    EXPECT_LT(clock.elapsed(), 8000);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0], QStringLiteral("Print failed: The printer at 127.0.0.1:%1 refused the "
                                          "connection. Is it switched on, and is the port right?")
                               .arg(port));
    EXPECT_EQ(store().getSales().size(), 1);  // the sale stays recorded
}

TEST_F(DirectPrinterTest, AReprintOfAPartlyVoidedCheckoutPrintsWithoutOpeningTheDrawer) {
    const Product bread = product("Bread", 1.25, 10);
    const Product milk = product("Milk 1L", 3.10, 10);
    CheckoutRequest req;
    // Two breads and one milk are sold in ZAR at a rate of 18.5.
    req.items = {{bread, 2}, {milk, 1}};
    req.currency = "ZAR";
    req.rate = 18.5;
    req.paymentMethod = kPaymentCash;
    req.cashierId = cashierId();
    req.timestamp = now();
    CheckoutService(store()).record(req);
    // Only the milk's rows are voided. The bread's 2 × 1.25 = 2.50, times 18.5, gives the 46.25
    // ZAR total checked below.
    for (const SaleRecord& r : store().getSales())
        if (r.productId == *milk.id) store().voidSale(*r.saleUuid, "returned");
    // The clock moves on 3'600'000 ms, one hour, so the reprint time that now() gives differs from
    // the sale's time.
    clock().advance(3'600'000);

    SalesHistoryScreen screen(cashierId());
    screen.resize(1280, 720);
    screen.show();
    screen.loadData();
    settle();
    QString text;
    QString title;
    DialogScript script;
    script.then([&](QWidget* d) {
        title = d->windowTitle();
        text = d->findChild<QPlainTextEdit*>("receiptText")->toPlainText();
        // The shared Print-then-Done answer runs after the title and text are captured.
        printThenDone()(d);
    });
    QTest::mouseClick(child(&screen, "reprintButton"), Qt::LeftButton);
    settle();
    ASSERT_EQ(script.unanswered(), 0);
    EXPECT_EQ(title, "Reprint receipt");
    const QString reprinted =
        printing::PrintService::formatDate(QDateTime::fromMSecsSinceEpoch(now()));
    EXPECT_TRUE(text.contains("REPRINT\nReprinted: " + reprinted + "\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("Milk 1L\n  1 x $3.10 = $3.10\n  VOIDED - not charged\n"))
        << text.toStdString();
    EXPECT_TRUE(text.contains("TOTAL: ZAR 46.25\n")) << text.toStdString();

    const PrintedJob paper = job();
    EXPECT_TRUE(paper.pulses.isEmpty());
    EXPECT_TRUE(paper.texts().contains("REPRINT"));
    EXPECT_TRUE(paper.texts().contains("  VOIDED - not charged"));
    // Only the part of the TOTAL line after its label is compared, so the spacing between them is
    // not checked.
    EXPECT_TRUE(paper.find("TOTAL:")->text().endsWith("ZAR 46.25"));
    // The reprint carries no "Cash received" line.
    EXPECT_EQ(paper.find("Cash received"), nullptr);
}

// The choice is kept as it is made, as the paper width is: nothing to forget to save before
// going back, and a choice that is not whole yet says what is missing and changes nothing.
TEST_F(DirectPrinterTest, TheSettingsCardKeepsEachWholeChoiceAsItIsMade) {
    // With both settings removed, the card starts on the system print dialog.
    prefs().remove("receipt_printer_kind");
    prefs().remove("receipt_printer_target");
    {
        AdminSettingsScreen screen(adminId());
        screen.resize(900, 1400);
        screen.show();
        settle();
        auto* direct = child<QRadioButton>(&screen, "printerDirect");
        EXPECT_TRUE(child<QRadioButton>(&screen, "printerSystem")->isChecked());
        auto* inUse = child<QLabel>(&screen, "printerInUse");
        EXPECT_EQ(inUse->text(), "Receipts go to the system print dialog.");
        auto* connection = child<QComboBox>(&screen, "printerConnection");
        // isVisibleTo is relative to the screen, so the check does not depend on whether the
        // window itself is visible.
        EXPECT_FALSE(connection->isVisibleTo(&screen));
        direct->click();
        EXPECT_TRUE(connection->isVisibleTo(&screen));
        EXPECT_TRUE(child<QCheckBox>(&screen, "cashDrawerOnCashSale")->isChecked());

        // A network printer without an address is no choice yet: said, and nothing changes.
        EXPECT_EQ(child<QLabel>(&screen, "printerError")->text(),
                  "Enter the printer's network address");
        EXPECT_TRUE(child<QLabel>(&screen, "printerError")->isVisibleTo(&screen));
        // No setting was written, because the choice has no address yet.
        EXPECT_FALSE(prefs().value("receipt_printer_kind").isValid());
        EXPECT_EQ(inUse->text(), "Receipts go to the system print dialog.");

        // Typing the host is enough to save: the kind becomes escpos and the target gets port
        // 9100.
        QTest::keyClicks(child<QLineEdit>(&screen, "printerHost"), "192.168.1.50");
        EXPECT_EQ(prefs().value("receipt_printer_kind").toString(), "escpos");
        EXPECT_EQ(prefs().value("receipt_printer_target").toString(), "tcp://192.168.1.50:9100");
        EXPECT_FALSE(child<QLabel>(&screen, "printerError")->isVisibleTo(&screen));
        auto* port = child<QSpinBox>(&screen, "printerPort");
        // Selecting first makes the typed 9101 replace 9100 rather than add to it.
        port->selectAll();
        QTest::keyClicks(port, "9101");
        // On its box, where a person clicks: a wide check box's middle can be empty space.
        auto* drawer = child<QCheckBox>(&screen, "cashDrawerOnCashSale");
        // The click lands 8 pixels in from the left, at half the box's height.
        QTest::mouseClick(drawer, Qt::LeftButton, {}, QPoint(8, drawer->height() / 2));
        EXPECT_EQ(prefs().value("receipt_printer_target").toString(), "tcp://192.168.1.50:9101");
        EXPECT_FALSE(prefs().value("cash_drawer_on_cash_sale").toBool());
        // The label shows the saved host and port together.
        EXPECT_EQ(inUse->text(), "Receipts go to the printer at 192.168.1.50:9101.");
        EXPECT_TRUE(child<QLabel>(&screen, "printerFaults")->text().startsWith("Test print shows"));
    }  // going back keeps it
    AdminSettingsScreen screen(adminId());
    screen.resize(900, 1400);
    screen.show();
    settle();
    EXPECT_TRUE(child<QRadioButton>(&screen, "printerDirect")->isChecked());
    EXPECT_EQ(child<QLineEdit>(&screen, "printerHost")->text(), "192.168.1.50");
    EXPECT_EQ(child<QSpinBox>(&screen, "printerPort")->value(), 9101);
    EXPECT_FALSE(child<QCheckBox>(&screen, "cashDrawerOnCashSale")->isChecked());

    // Test print prints what receipts will use: with the device's path cleared it sends
    // nothing and says why; with the path typed, the page goes there.
    child<QComboBox>(&screen, "printerConnection")->setCurrentIndex(1);
    auto* path = child<QLineEdit>(&screen, "printerDevice");
    // Clearing the path makes the choice incomplete, so the test print has no target of its own.
    path->clear();
    QTest::mouseClick(child(&screen, "testPrintButton"), Qt::LeftButton);
    settle();
    EXPECT_EQ(child<QLabel>(&screen, "printerError")->text(), "Enter the printer's device");
    EXPECT_TRUE(printed().isEmpty());
    // The last whole choice stays: the device the field offered when USB was picked.
    EXPECT_EQ(prefs().value("receipt_printer_target").toString(), "device:/dev/usb/lp0");
    // Typing the fixture's file path saves it at once, and the test print then writes there.
    QTest::keyClicks(path, device);
    EXPECT_EQ(prefs().value("receipt_printer_target").toString(), "device:" + device);
    QTest::mouseClick(child(&screen, "testPrintButton"), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return !currentSnackText(&screen).isEmpty(); }, "the printer card's message"));
    // The test page prints text but no drawer pulse.
    EXPECT_TRUE(job().texts().contains("Test print"));
    EXPECT_TRUE(job().pulses.isEmpty());
    EXPECT_EQ(job().statusRequests, 2);  // asked how it is, once
}

// A printer that answered at its test print is asked after every receipt: a fault it reports,
// or no answer at all, is "Print failed" with the reason, and Print can be pressed again.
TEST_F(DirectPrinterTest, APrinterThatAnsweredItsTestIsAskedAfterEveryReceipt) {
    // The fake printer listens on a local port and counts how often it is asked for its status.
    FakeNetworkPrinter printer;
    useTarget(QStringLiteral("tcp://127.0.0.1:%1").arg(printer.port()));
    prefs().setValue("cash_drawer_on_cash_sale", false);
    prefs().setValue("receipt_printer_status_ms", 400);
    {
        AdminSettingsScreen screen(adminId());
        screen.resize(900, 1400);
        screen.show();
        settle();
        QTest::mouseClick(child(&screen, "testPrintButton"), Qt::LeftButton);
        ASSERT_TRUE(waitFor([&] { return !currentSnackText(&screen).isEmpty(); }, "the printer card's message"));
        EXPECT_EQ(currentSnackText(&screen), "Test page sent to the printer.");
        EXPECT_TRUE(child<QLabel>(&screen, "printerFaults")
                        ->text()
                        .startsWith("This printer answers when asked how it is"));
    }
    // The test print asked for status twice.
    EXPECT_EQ(printer.statusRequests(), 2);

    auto screen = openPos(false);
    screen->addToCart(product("Bread", 1.25, 10));
    QStringList messages;
    DialogScript script;
    script.then(choose("ECOCASH"))
        .then(typeAndConfirm("codeField", "MP260813.AB12"))
        .then([&](QWidget* d) {
            auto* print = d->findChild<QAbstractButton*>("Print");
            // The whole snackbar text must match, not just the "Print failed: " prefix.
            const auto failedWith = [&, d](const QString& text) {
                return currentSnackText(d) == "Print failed: " + text;
            };
            // The cover open, then shut but the printer switched off meanwhile, then well.
            printer.answer(0x16, 0x12);
            clickLater(print);
            // Each later Print click sits inside the previous step's callback, so it happens only
            // after the previous failure is shown.
            whenReady(
                d, [=] { return failedWith("The printer's cover is open."); },
                [&, d, print] {
                    messages << currentSnackText(d);
                    // The printer stops answering, so the next receipt gets no status reply.
                    printer.stayQuiet();
                    clickLater(print);
                    whenReady(
                        d, [d] { return currentSnackText(d).contains("did not answer"); },
                        [&, d, print] {
                            messages << currentSnackText(d);
                            printer.answer(0x12, 0x12);
                            clickLater(print);
                            whenReady(
                                d, [&] { return printer.statusRequests() == 8; },
                                [d] { clickLater(d->findChild<QAbstractButton*>("Done")); });
                        });
                });
        });
    screen->checkout();
    settle();
    ASSERT_EQ(script.unanswered(), 0);
    EXPECT_EQ(messages,
              QStringList({"Print failed: The printer's cover is open.",
                           "Print failed: The printer did not answer within 1 second. Is it "
                           "switched on, with paper in and its cover shut?"}));
    EXPECT_EQ(readEscPos(printer.received()).cuts, 4);  // the test page and three receipts
}

// Many printers never answer: such a printer is not asked after receipts (that would fail every
// one), and the card says its faults cannot be seen.
TEST_F(DirectPrinterTest, APrinterThatNeverAnsweredIsNotAskedAndItsFaultsAreSaidToBeUnseen) {
    FakeNetworkPrinter printer;
    // The printer stays quiet from the start, so the test print sees no answer.
    printer.stayQuiet();
    useTarget(QStringLiteral("tcp://127.0.0.1:%1").arg(printer.port()));
    prefs().setValue("receipt_printer_status_ms", 300);
    AdminSettingsScreen settings(adminId());
    settings.resize(900, 1400);
    settings.show();
    settle();
    QTest::mouseClick(child(&settings, "testPrintButton"), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return !currentSnackText(&settings).isEmpty(); }, "the printer card's message"));
    EXPECT_EQ(currentSnackText(&settings),
              "Test page sent to the printer. It did not answer when asked how it is, so its "
              "faults cannot be seen here.");
    EXPECT_TRUE(child<QLabel>(&settings, "printerFaults")
                    ->text()
                    .startsWith("This printer does not answer when asked how it is, so its "
                                "faults (out of paper, cover open) cannot be seen here"));
    // Only the test print asked for status.
    EXPECT_EQ(printer.statusRequests(), 2);

    auto screen = openPos(false);
    screen->addToCart(product("Bread", 1.25, 10));
    QString shown = "not looked at";
    DialogScript script;
    script.then(choose("ECOCASH"))
        .then(typeAndConfirm("codeField", "MP260813.AB12"))
        .then([&](QWidget* d) {
            clickLater(d->findChild<QAbstractButton*>("Print"));
            whenReady(
                d, [&] { return readEscPos(printer.received()).cuts == 2; },
                [&, d] {
                    settle();  // the job's result is back on this thread
                    shown = currentSnackText(d);
                    clickLater(d->findChild<QAbstractButton*>("Done"));
                });
        });
    screen->checkout();
    settle();
    ASSERT_EQ(script.unanswered(), 0);
    EXPECT_EQ(printer.statusRequests(), 2);  // only the test print asked
    // An empty snackbar means the receipt raised no failure, even though the printer never
    // answers.
    EXPECT_EQ(shown, "");
}

// "Print cash-up" goes to the thermal printer like a receipt: the slip that carries the
// journal's fingerprint, in the printer's characters, never through the print dialog.
TEST_F(DirectPrinterTest, TheCashUpSlipPrintsOnTheThermalPrinter) {
    const Product bread = product("Bread", 1.25, 10);
    CheckoutRequest req;
    req.items = {{bread, 2}};
    req.paymentMethod = kPaymentCash;
    req.cashierId = cashierId();
    req.timestamp = now();
    // No currency is set, and the slip below shows USD 2.50, which is 2 × 1.25.
    CheckoutService(store()).record(req);
    CashupScreen screen;
    screen.resize(1024, 600);
    screen.show();
    settle();
    QTest::mouseClick(child(&screen, "Print cash-up"), Qt::LeftButton);
    // The test waits for the slip's cut on the device before parsing it.
    ASSERT_TRUE(waitFor([&] { return printed().contains("\x1dV"); }, "the slip's cut"));
    const PrintedJob slip = job();
    // On failure, the message lists every printed text line.
    ASSERT_NE(slip.find("KESTRAVA"), nullptr) << slip.texts().join('\n').toStdString();
    EXPECT_TRUE(slip.find("KESTRAVA")->doubleHeight);
    EXPECT_NE(slip.find("Cash-up"), nullptr);
    EXPECT_NE(slip.find("Expected cash: USD 2.50"), nullptr);
    EXPECT_NE(slip.find("Journal: "), nullptr) << slip.texts().join('\n').toStdString();
    EXPECT_TRUE(slip.endsWithCut);
    // The cash-up slip pulses no drawer.
    EXPECT_TRUE(slip.pulses.isEmpty());
    // The screen shows no message, so no failure was reported.
    EXPECT_TRUE(currentSnackText(&screen).isEmpty());
}

// A print failure in "Sale completed" sits over the receipt text, never over the change due.
TEST_F(DirectPrinterTest, APrintFailureLeavesTheChangeDueInSight) {
    quint16 port = 0;
    {
        QTcpServer gone;
        ASSERT_TRUE(gone.listen(QHostAddress::LocalHost, 0));
        port = gone.serverPort();
    }
    useTarget(QStringLiteral("tcp://127.0.0.1:%1").arg(port));
    prefs().setValue("cash_drawer_on_cash_sale", false);
    auto screen = openPos(false);
    // The POS screen is resized to 1024 × 600 after it opens.
    screen->resize(1024, 600);
    screen->addToCart(product("Bread", 1.25, 10));
    QRect change;
    QRect snack;
    DialogScript script;
    script.then(choose("CASH"))
        .then(typeAndConfirm("amountField", "20"))
        .then([&](QWidget* d) {
            clickLater(d->findChild<QAbstractButton*>("Print"));
            whenReady(
                d, [d] { return currentSnackText(d).startsWith("Print failed: "); },
                [&, d] {
                    auto* panel = d->findChild<QWidget*>("changePanel");
                    auto* bar = d->findChild<QWidget*>("kestravaSnack");
                    // Both rectangles are mapped into the dialog's coordinates, so they can be
                    // compared directly.
                    change = QRect(panel->mapTo(d, QPoint()), panel->size());
                    snack = QRect(bar->mapTo(d, QPoint()), bar->size());
                    clickLater(d->findChild<QAbstractButton*>("Done"));
                });
        });
    screen->checkout();
    settle();
    ASSERT_EQ(script.unanswered(), 0);
    // Both rectangles must be non-empty, or the overlap check below would pass without proving
    // anything.
    ASSERT_FALSE(change.isEmpty());
    ASSERT_FALSE(snack.isEmpty());
    EXPECT_FALSE(snack.intersects(change)) << "snack " << snack.y() << "+" << snack.height()
                                           << ", change " << change.y() << "+" << change.height();
}

}  // namespace
