// The till with a thermal printer driven directly: the drawer on cash sales and from the menu,
// printing and its failures, reprints from the sales history, and the printer settings. The
// printer is a plain file standing in for a USB printer device, or a listener on this machine.
#include "app/models/ledger.h"
#include "app/screens/settings/admin_settings_screen.h"
#include "app/screens/till/cashier_pos_screen.h"
#include "app/screens/till/pos_side_menu.h"
#include "app/screens/reports/sales_history_screen.h"
#include "app/services/checkout_service.h"
#include "app/services/printing/print_service.h"
#include "app/services/printing/receipt_printer.h"
#include "app/ui/snackbar.h"
#include "core/escpos_reader.h"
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
using kestrava::testing::PrintedJob;
using kestrava::testing::readEscPos;

namespace {

class DirectPrinterTest : public PosFixture {
  protected:
    void SetUp() override {
        PosFixture::SetUp();
        prefs().setValue(Preferences::kLedgerSingleDeviceAck, true);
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
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    PrintedJob job() const { return readEscPos(printed()); }

    std::unique_ptr<CashierPosScreen> openPos(bool admin) {
        auto screen = std::make_unique<CashierPosScreen>(admin ? adminId() : cashierId(), admin);
        screen->resize(1280, 720);
        screen->show();
        screen->loadData();
        settle();
        return screen;
    }
    static DialogScript::Answer choose(const char* method) {
        return [method](QWidget* d) { clickLater(d->findChild<QAbstractButton*>(method)); };
    }
    // "Print" in the receipt offer, then "Done" once the printer has the cut.
    DialogScript::Answer printThenDone(QStringList* snack = nullptr) {
        return [this, snack](QWidget* d) {
            clickLater(d->findChild<QAbstractButton*>("Print"));
            waitFor([this] { return printed().contains("\x1dV"); }, "the receipt's cut");
            if (snack) *snack << currentSnackText(d);
            clickLater(d->findChild<QAbstractButton*>("Done"));
        };
    }
    QString device;
};

struct PaymentCase {
    const char* name;
    const char* method;
    int pulses;
};

class DrawerOnSale : public DirectPrinterTest, public ::testing::WithParamInterface<PaymentCase> {};

TEST_P(DrawerOnSale, OnlyACashSaleOpensTheDrawerAndThePrintedReceiptNever) {
    Customer shop;
    shop.name = "Corner Shop";
    store().insertCustomer(shop);
    const Product bread = product("Bread", 1.25, 10);
    auto screen = openPos(false);
    screen->addToCart(bread);
    screen->addToCart(bread);
    const QString method = GetParam().method;

    DialogScript script;
    script.then(choose(GetParam().method));
    if (method == "CASH") {
        script.then([](QWidget* d) {
            d->findChild<QLineEdit*>("amountField")->setText("10");
            clickLater(d->findChild<QAbstractButton*>("Confirm"));
        });
    } else if (method == "ECOCASH") {
        script.then([](QWidget* d) {
            d->findChild<QLineEdit*>("codeField")->setText("MP260813.AB12");
            clickLater(d->findChild<QAbstractButton*>("Confirm"));
        });
    } else {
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
        .then([](QWidget* d) {
            d->findChild<QLineEdit*>("amountField")->setText("5");
            clickLater(d->findChild<QAbstractButton*>("Confirm"));
        })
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
    ASSERT_TRUE(waitFor([&] { return job().pulses.size() == 2; }, "two drawer pulses"));
    EXPECT_EQ(job().cuts, 0);
    EXPECT_TRUE(job().texts().isEmpty());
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
    prefs().setValue("cash_drawer_on_cash_sale", false);
    auto screen = openPos(false);
    screen->addToCart(product("Bread", 1.25, 10));
    QStringList messages;
    DialogScript script;
    script.then(choose("ECOCASH"))
        .then([](QWidget* d) {
            d->findChild<QLineEdit*>("codeField")->setText("MP260813.AB12");
            clickLater(d->findChild<QAbstractButton*>("Confirm"));
        })
        .then([&](QWidget* d) {
            auto* print = d->findChild<QAbstractButton*>("Print");
            clickLater(print);
            waitFor([d] { return currentSnackText(d).startsWith("Print failed: "); },
                    "the print failure");
            messages << currentSnackText(d);
            EXPECT_TRUE(print->isEnabled());
            clickLater(d->findChild<QAbstractButton*>("Done"));
        });
    QElapsedTimer clock;
    clock.start();
    screen->checkout();
    settle();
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
    req.items = {{bread, 2}, {milk, 1}};
    req.currency = "ZAR";
    req.rate = 18.5;
    req.paymentMethod = kPaymentCash;
    req.cashierId = cashierId();
    req.timestamp = now();
    CheckoutService(store()).record(req);
    for (const SaleRecord& r : store().getSales())
        if (r.productId == *milk.id) store().voidSale(*r.saleUuid, "returned");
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
    EXPECT_TRUE(paper.find("TOTAL:")->text().endsWith("ZAR 46.25"));
    EXPECT_EQ(paper.find("Cash received"), nullptr);
}

TEST_F(DirectPrinterTest, TheSettingsCardStoresTheChoiceAndPrintsATestPage) {
    prefs().remove("receipt_printer_kind");
    prefs().remove("receipt_printer_target");
    AdminSettingsScreen screen(adminId());
    screen.resize(900, 1400);
    screen.show();
    settle();
    auto* direct = child<QRadioButton>(&screen, "printerDirect");
    EXPECT_TRUE(child<QRadioButton>(&screen, "printerSystem")->isChecked());
    auto* connection = child<QComboBox>(&screen, "printerConnection");
    EXPECT_FALSE(connection->isVisibleTo(&screen));
    direct->click();
    EXPECT_TRUE(connection->isVisibleTo(&screen));
    EXPECT_TRUE(child<QCheckBox>(&screen, "cashDrawerOnCashSale")->isChecked());

    // A network printer without an address is refused under the fields.
    QTest::mouseClick(child(&screen, "savePrinterButton"), Qt::LeftButton);
    EXPECT_EQ(child<QLabel>(&screen, "printerError")->text(),
              "Enter the printer's network address");
    EXPECT_FALSE(prefs().value("receipt_printer_kind").isValid());

    QTest::keyClicks(child<QLineEdit>(&screen, "printerHost"), "192.168.1.50");
    child<QSpinBox>(&screen, "printerPort")->setValue(9101);
    child<QCheckBox>(&screen, "cashDrawerOnCashSale")->setChecked(false);
    QTest::mouseClick(child(&screen, "savePrinterButton"), Qt::LeftButton);
    EXPECT_EQ(prefs().value("receipt_printer_kind").toString(), "escpos");
    EXPECT_EQ(prefs().value("receipt_printer_target").toString(), "tcp://192.168.1.50:9101");
    EXPECT_FALSE(prefs().value("cash_drawer_on_cash_sale").toBool());

    // The USB device, and a test page sent to it.
    connection->setCurrentIndex(1);
    auto* path = child<QLineEdit>(&screen, "printerDevice");
    path->setText(device);
    QTest::mouseClick(child(&screen, "testPrintButton"), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return printed().contains("\x1dV"); }, "the test page's cut"));
    EXPECT_TRUE(job().texts().contains("Test print"));
    EXPECT_TRUE(job().pulses.isEmpty());
    EXPECT_TRUE(waitFor([&] { return currentSnackText(&screen) == "Test page sent to the printer"; },
                        "the test page's message"));
}

}  // namespace
