// Renders each screen of the application to PNG, offscreen, over a freshly seeded demo shop.
// Usage: kestrava-screenshots [OUTPUT_DIR]   (default: ./screenshots)
#include "app/db/database_helper.h"
#include "app/platform/platform.h"
#include "app/screens/settings/admin_rates_screen.h"
#include "app/screens/till/cashier_pos_screen.h"
#include "app/screens/signin/login_screen.h"
#include "app/screens/till/pos_side_menu.h"
#include "app/screens/reports/sales_history_screen.h"
#include "app/services/demo_seed.h"
#include "app/services/printing/print_service.h"
#include "app/services/printing/receipt_image_service.h"
#include "app/services/printing/receipt_service.h"
#include "app/services/rate_change.h"
#include "app/shell/entry.h"
#include "app/shell/home_screen.h"
#include "app/shell/kestrava_app.h"
#include "app/ui/theme/app_theme.h"
#include "app/ui/dialogs/checkout_dialogs.h"
#include "app/ui/dialogs/ledger_dialogs.h"
#include "app/ui/dialogs/single_device_notice.h"
#include "app/ui/navigation.h"
#include "app/ui/snackbar.h"
#include "app/utils/ledger/ledger_format.h"
#include "build_config.h"
#include "tools/screenshots/shooter.h"

#include <QApplication>
#include <QDateTime>
#include <QDialog>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <exception>
#include <functional>

namespace {

using namespace kestrava;

using namespace shots;

// Turns a tab caption into a file-name fragment by lower-casing it and replacing spaces with
// underscores, so "Sales History" becomes "sales_history"; other characters are kept as they are.
QString fileLabel(const QString& label) { return label.toLower().replace(' ', '_'); }

// Shoots every home tab in index order, naming each file prefix, index and caption: with prefix
// "10_admin", tab 2 captioned "Rates" gives "10_admin_2_rates". It does nothing when the root
// screen is not a HomeScreen.
void shootHome(Shooter& shooter, KestravaApp& window, const QString& prefix) {
    auto* home = qobject_cast<HomeScreen*>(window.rootScreen());
    if (!home) return;
    for (int i = 0; i < home->tabCount(); ++i) {
        // The tab is selected before the shot because shot() grabs whatever the window shows. The
        // last tab stays selected after the loop.
        home->selectTab(i);
        shooter.shot(QStringLiteral("%1_%2_%3").arg(prefix).arg(i).arg(fileLabel(home->tabButton(i)->text())));
    }
}

// Selects tab 0 so later shots show it, then returns that tab as the till. Returns null when the
// root is not a HomeScreen or tab 0 is not a CashierPosScreen.
CashierPosScreen* posOf(KestravaApp& window) {
    auto* home = qobject_cast<HomeScreen*>(window.rootScreen());
    if (!home) return nullptr;
    home->selectTab(0);
    return qobject_cast<CashierPosScreen*>(home->tabScreen(0));
}

// A believable basket: the first line twice, then one each of a few others well in stock.
void fillCart(CashierPosScreen& pos, int lines) {
    const QList<Product> products = pos.products();
    int added = 0;
    // Steps through every seventh product and skips any with fewer than 5 in stock; a skipped
    // product still advances i by 7. With lines = 3 and all in stock, products 0, 7 and 14 are
    // used, and the first is added twice, giving 4 units on 3 lines. A short list yields fewer
    // lines.
    for (int i = 0; i < products.size() && added < lines; i += 7) {
        const Product& p = products[i];
        if (p.qtyStock < 5) continue;
        pos.addToCart(p);
        if (added == 0) pos.addToCart(p);
        ++added;
    }
}

// Builds receipt inputs from the till's current cart, cashier and active currency. The sale time
// comes from the platform clock, so it follows --at when that is given.
ReceiptInputs receiptOf(const CashierPosScreen& pos, std::optional<double> tendered,
                        const QString& method, const QString& detail) {
    ReceiptInputs in;
    in.cashTendered = tendered;
    in.cashierId = pos.userId();
    in.cashierName = pos.cashierName();
    in.currency = pos.activeCurrency();
    in.paymentDetail = detail;
    in.items = pos.cart();
    in.total = pos.cartTotalInActiveCurrency();
    in.paymentMethod = method;
    in.saleTime = QDateTime::fromMSecsSinceEpoch(platform().clock->nowMs());
    return in;
}

// Focuses the named line edit before typing into it, so the shot shows that field focused. A
// missing field is skipped and the shot still goes ahead.
void setField(QDialog& dialog, const QString& name, const QString& text) {
    if (auto* field = dialog.findChild<QLineEdit*>(name)) {
        field->setFocus();
        field->setText(text);
    }
}

// Opens the till's side menu and shoots it. It then closes the first PosSideMenu child it finds,
// so later shots start without the menu.
void shootSideMenu(Shooter& shooter, CashierPosScreen& pos, const QString& name) {
    pos.openSideMenu();
    shooter.shot(name);
    if (auto* menu = pos.findChild<PosSideMenu*>()) menu->close();
}

// The newest sales, then (when there is one) the first checkout with only part of it voided,
// scrolled to the top.
void shootHistory(Shooter& shooter, KestravaApp& window, std::optional<std::int64_t> cashier,
                  const QString& name, const QString& partlyVoidedName = {}) {
    // The callers pass nullopt for the administrator's view and a cashier's id for that cashier's
    // view.
    auto* history = new SalesHistoryScreen(cashier);
    pushScreen(&window, history);
    history->loadData();
    shooter.shot(name);
    // Groups and saleCard frames are matched by index. The loop stops at the shorter of the two
    // lists and does nothing when no second name is given.
    const QList<SaleGroup>& groups = history->groups();
    const QList<QFrame*> cards = history->findChildren<QFrame*>(QStringLiteral("saleCard"));
    auto* scroll = history->findChild<QScrollArea*>();
    for (int i = 0; !partlyVoidedName.isEmpty() && scroll && i < groups.size() && i < cards.size(); ++i) {
        const auto& rows = groups[i].rows;
        // A group is partly voided when some of its rows are voided but not all. For example, 3
        // rows with 1 voided qualifies; 0 or 3 voided does not.
        const auto voided = std::count_if(rows.begin(), rows.end(), [](const SaleRecord& r) { return r.voided; });
        if (voided == 0 || voided == rows.size()) continue;
        // Scrolls so the card's top edge sits 12 pixels below the top of the view.
        scroll->verticalScrollBar()->setValue(cards[i]->y() - 12);
        shooter.shot(partlyVoidedName);
        break;
    }
    // Pops the history screen, then runs events briefly so the next shot starts from the screen
    // underneath.
    window.popScreen();
    settle(50);
}

// Point of sale, checkout dialogs and receipts, as the administrator sells.
void shootAdminSale(Shooter& shooter, KestravaApp& window, const QString& scratch) {
    CashierPosScreen* pos = posOf(window);
    if (!pos) return;
    fillCart(*pos, 3);
    shooter.shot(QStringLiteral("30_pos_admin_cart"));
    shootSideMenu(shooter, *pos, QStringLiteral("31_side_menu_admin"));

    // The total and currency are read once, before any dialog opens. Every dialog and receipt
    // below uses these same figures.
    const double total = pos->cartTotalInActiveCurrency();
    const QString currency = pos->activeCurrency();
    // shotModal shoots each dialog in this group and then rejects it.
    shooter.shotModal(QStringLiteral("40_checkout_payment_method"), [&] { choosePaymentMethod(pos); });
    // Rounds the total up to the next 10: 37.40 becomes 40.00, and 30.00 stays 30.00.
    const double tendered = std::ceil(total / 10.0) * 10.0;
    shooter.shotModal(
        QStringLiteral("41_checkout_cash_received"),
        [&] {
            CashReceivedDialog dialog(total, currency, pos);
            dialog.exec();
        },
        [&](QDialog& d) { setField(d, QStringLiteral("amountField"), QString::number(tendered, 'f', 2)); });
    // The same cash dialog is shot again with 5 typed in as the amount, for the short-cash
    // picture.
    shooter.shotModal(
        QStringLiteral("42_checkout_cash_short"),
        [&] {
            CashReceivedDialog dialog(total, currency, pos);
            dialog.exec();
        },
        [&](QDialog& d) { setField(d, QStringLiteral("amountField"), QStringLiteral("5")); });
    shooter.shotModal(
        QStringLiteral("43_checkout_ecocash_code"),
        [&] {
            EcoCashDialog dialog(pos);
            dialog.exec();
        },
        [&](QDialog& d) { setField(d, QStringLiteral("codeField"), QStringLiteral("MP250314.K7Q2")); });
    // The store pointer is captured by value in the loader lambda below.
    DatabaseHelper* store = &DatabaseHelper::instance();
    shooter.shotModal(QStringLiteral("44_checkout_credit_customer"), [&] {
        // The picker gets a loader for customer summaries, a new-customer callback that always
        // returns no customer, and today's date from the platform clock.
        showCreditCustomerPicker(
            pos, [store] { return store->getCustomerSummaries(); },
            [](QWidget*) { return std::optional<Customer>(); },
            QDateTime::fromMSecsSinceEpoch(platform().clock->nowMs()).date());
    });

    // One set of cash receipt inputs feeds the offer dialog, the PNG image and both PDF widths, so
    // all of them show the same sale.
    const ReceiptInputs cash = receiptOf(*pos, tendered, QString::fromLatin1(kPaymentCash), QString());
    const QString receipt = ReceiptService::buildReceipt(cash);
    // The change is the currency code, a space, then centsMoney of tendered minus total; with the
    // figures above, that is centsMoney(2.60).
    const QString change = currency + QLatin1Char(' ') + centsMoney(tendered - total);
    shooter.shotModal(QStringLiteral("45_checkout_receipt_offer"), [&] {
        // Both callbacks do nothing, so either choice in this dialog has no effect here.
        ReceiptOfferDialog dialog(receipt, change, [] {}, [] {}, pos);
        dialog.exec();
    });

    const BusinessSettings settings = pos->businessSettings();
    shooter.saveBytes(QStringLiteral("46_receipt_image"), ReceiptImageService::buildReceiptImage(settings, cash));
    // The third argument differs between the two calls, 58 and then 80, matching the file names.
    // Each PDF is written to the scratch folder and turned into a PNG by pdftoppm.
    shooter.savePdfPage(QStringLiteral("47_receipt_pdf_58mm"),
                        printing::PrintService::buildReceiptPdf(settings, cash, 58), scratch);
    shooter.savePdfPage(QStringLiteral("48_receipt_pdf_80mm"),
                        printing::PrintService::buildReceiptPdf(settings, cash, 80), scratch);

    shootHistory(shooter, window, std::nullopt, QStringLiteral("50_sales_history_admin"),
                 QStringLiteral("52_sales_history_admin_voided_line"));
}

// Expects tab 2 to be an AdminRatesScreen and returns quietly when it is not.
void shootAdminRates(Shooter& shooter, KestravaApp& window) {
    auto* home = qobject_cast<HomeScreen*>(window.rootScreen());
    if (!home) return;
    home->selectTab(2);
    auto* rates = qobject_cast<AdminRatesScreen*>(home->tabScreen(2));
    if (!rates) return;
    shooter.shot(QStringLiteral("60_rates_sync"));
    shooter.shotModal(QStringLiteral("61_rates_set_rate"), [&] { rates->editRate(QStringLiteral("ZAR")); });
    // A slipped decimal point: asked about before it is saved, and not saved here.
    shooter.shotModal(QStringLiteral("62_rates_unusual_rate_question"), [&] {
        // Proposes 100 times the stored ZAR rate against the current rate. A dialog appears only
        // when unusualRateQuestion returns a question; otherwise shotModal reports that no dialog
        // appeared and marks the run failed.
        const double zar = DatabaseHelper::instance().ratesMap().value(QStringLiteral("ZAR"));
        if (const auto question = unusualRateQuestion(QStringLiteral("ZAR"), zar * 100, zar))
            confirmUnusualRate(&window, *question);
    });
}

void shootLedgerDialogs(Shooter& shooter, KestravaApp& window) {
    const RatesMap rates = DatabaseHelper::instance().ratesMap();
    shooter.shotModal(
        QStringLiteral("70_ledger_entry"),
        [&] {
            // Turns on all three options: ask for a due date, ask what is paid now, and require a
            // description.
            showLedgerEntryDialog(&window, QStringLiteral("What for? e.g. \"Opening balance from paper book\""),
                                  rates, QStringLiteral("Add debt"), QStringLiteral("Add debt for Rudo Chikore"),
                                  {.askDueDate = true, .askPaidNow = true, .descriptionRequired = true});
        },
        [](QDialog& d) {
            // Fills in the description and amount, so the shot shows a completed form rather than
            // an empty one.
            setField(d, QStringLiteral("description"), QStringLiteral("Maize meal and cooking oil"));
            setField(d, QStringLiteral("amount"), QStringLiteral("24.50"));
        });
    shooter.shotModal(QStringLiteral("71_single_device_notice"), [&] {
        SingleDeviceNoticeDialog dialog(&window);
        dialog.exec();
    });
}

void shootCashierSale(Shooter& shooter, KestravaApp& window) {
    CashierPosScreen* pos = posOf(window);
    if (!pos) return;
    // Switches the till to ZAR before filling the cart, so the cashier's cart is priced in that
    // currency.
    pos->setActiveCurrency(QStringLiteral("ZAR"));
    fillCart(*pos, 2);
    shooter.shot(QStringLiteral("32_pos_cashier_cart"));
    shootSideMenu(shooter, *pos, QStringLiteral("33_side_menu_cashier"));
    // Shows only this cashier's sales. No second name is passed, so no partly-voided shot is
    // taken.
    shootHistory(shooter, window, pos->userId(), QStringLiteral("51_sales_history_cashier"));
}

}  // namespace

int main(int argc, char** argv) {
    // Uses the offscreen platform unless the caller already set one. This must happen before
    // QApplication is constructed, since the platform is chosen during construction.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName("Kestrava");
    QCoreApplication::setApplicationName("kestrava-screenshots");
    // kestrava-screenshots [DIR] [--at YYYY-MM-DDTHH:MM] [--data EMPTY_DIR]
    // --at and --data make two runs paint alike: a stopped clock and the same data folder name.
    QStringList args = app.arguments().mid(1);
    // Removes an option and its value from args, so the first entry left is the output folder. For
    // example, "out --data d" returns "d" and leaves ["out"]. An option given with no value is
    // left in args, and the call returns an empty string.
    auto takeOption = [&args](const QString& name) {
        const auto at = args.indexOf(name);
        if (at < 0 || at + 1 >= args.size()) return QString();
        const QString value = args.at(at + 1);
        args.remove(at, 2);
        return value;
    };
    const QString fixedTime = takeOption(QStringLiteral("--at"));
    const QString fixedData = takeOption(QStringLiteral("--data"));
    // Uses the first remaining argument as the output folder, or "screenshots" in the working
    // directory when there is none.
    QDir out(args.value(0, QStringLiteral("screenshots")));
    if (!out.mkpath(QStringLiteral("."))) {
        QTextStream(stderr) << "cannot create " << out.path() << '\n';
        return 1;
    }

    // The temporary folder is always created but used only when --data is absent. QTemporaryDir
    // removes it when main returns.
    QTemporaryDir temporaryData;
    const QString dataPath = fixedData.isEmpty() ? temporaryData.path() : fixedData;
    // A --data folder is created if it does not exist and must be empty, so the demo shop is
    // seeded into a fresh database.
    if (!fixedData.isEmpty() && (!QDir().mkpath(fixedData) || !QDir(fixedData).isEmpty())) {
        QTextStream(stderr) << "--data needs an empty folder: " << fixedData << '\n';
        return 1;
    }
    Platform p;
    // Uses the real clock, or a FakeClock frozen at the --at time so every timestamp in the
    // pictures is the same on each run.
    if (fixedTime.isEmpty()) {
        p.clock = std::make_shared<SystemClock>();
    } else {
        const QDateTime at = QDateTime::fromString(fixedTime, Qt::ISODate);
        if (!at.isValid()) {
            QTextStream(stderr) << "--at wants YYYY-MM-DDTHH:MM, not " << fixedTime << '\n';
            return 1;
        }
        p.clock = std::make_shared<FakeClock>(at.toMSecsSinceEpoch());
    }
    p.folders = std::make_shared<FixedFolders>(dataPath);
    p.preferences = std::make_shared<MemoryStore>();
    p.version = QString::fromLatin1(build::kVersion);
    // The platform is set before the database is configured and seeded, because seeding reads
    // platform().clock.
    setPlatform(p);
    DatabaseHelper::configureInstance(QDir(dataPath).filePath(kDatabaseFileName));
    std::int64_t adminId = 0;
    std::int64_t cashierId = 0;
    try {
        auto& store = DatabaseHelper::instance();
        seedDemoShop(store, platform().clock->nowMs());
        // Gets the administrator's id by verifying the default PIN; if the PIN fails or the user
        // has no id, it falls back to 0. cashierId stays 0 when no cashier with the seeded name
        // exists.
        adminId = store.verifyPin(QString::fromLatin1(build::kDefaultAdminPin)).value_or(AppUser{}).id.value_or(0);
        for (const AppUser& u : store.getAllCashiers())
            if (u.name == QLatin1String("Tendai Moyo")) cashierId = u.id.value_or(0);
    } catch (const std::exception& e) {
        // Any exception while seeding ends the run with exit code 1 before a window is created.
        QTextStream(stderr) << "demo shop: " << e.what() << '\n';
        return 1;
    }

    // The theme is applied before the window is built.
    AppTheme::apply(app);
    KestravaApp window;
    window.resize(kWindowWidth, kWindowHeight);
    window.show();
    Shooter shooter(window, out);

    // The window starts on the login screen. When the root is a LoginScreen, two login pictures
    // are taken before going straight to the home screen.
    auto* login = qobject_cast<LoginScreen*>(window.rootScreen());
    settle();
    if (login) {
        login->selectCashier(cashierId);
        // Types "25" into the PIN field without submitting it, for the cashier login picture.
        login->findChild<QLineEdit*>(QStringLiteral("pinField"))->setText(QStringLiteral("25"));
        shooter.shot(QStringLiteral("01_login_cashier"));
        login->selectRole(QString::fromLatin1(kRoleAdmin));
        // Selects the admin role, types "0000" and calls signIn(); the next shot shows the result
        // and is named as a wrong PIN.
        login->findChild<QLineEdit*>(QStringLiteral("pinField"))->setText(QStringLiteral("0000"));
        login->signIn();
        shooter.shot(QStringLiteral("02_login_admin_wrong_pin"));
    }

    // showHome opens the administrator's home directly, without going through the login screen.
    window.showHome(QString::fromLatin1(kRoleAdmin), adminId);
    shootHome(shooter, window, QStringLiteral("10_admin"));
    shootAdminSale(shooter, window, dataPath);
    shootAdminRates(shooter, window);
    shootLedgerDialogs(shooter, window);
    // Each group below gets its own ShotContext holding the same ids and data folder.
    shootCatalogue(shooter, window, ShotContext{adminId, cashierId, dataPath});
    shootReports(shooter, window, ShotContext{adminId, cashierId, dataPath});
    shootLedger(shooter, window, ShotContext{adminId, cashierId, dataPath});
    // Last of the administrator's groups: it shows a failed backup, whose red message and result
    // would otherwise appear in the pictures after it.
    shootBackups(shooter, window, ShotContext{adminId, cashierId, dataPath});
    // Shows an empty info snack with a duration of 1, over whatever snack the backups group left
    // on screen.
    showSnack(&window, QString(), SnackKind::Info, 1);
    // Switches to the cashier's home for the cashier groups that follow.
    window.showHome(QString::fromLatin1(kRoleCashier), cashierId);
    shootHome(shooter, window, QStringLiteral("20_cashier"));
    shootCashierSale(shooter, window);
    const ShotContext context{adminId, cashierId, dataPath};
    shootPosSizes(shooter, window, context);
    shootOwnerSizes(shooter, window, context);
    shootStocktake(shooter, window, context);
    shootCashierCashup(shooter, window, context);
    shootReturnDialog(shooter, window, context);
    shootRatesNotSet(shooter, window, context);
    shootApprovals(shooter, window, context);
    shootCounterCash(shooter, window, context);
    // Last: it moves to a new, empty database.
    shootFirstStart(shooter, window, context);
    // Exits with 0 only if Shooter's ok flag was never cleared by a failed save, a failed PDF page
    // or a missing dialog.
    return shooter.allOk() ? 0 : 1;
}
