/*
 * Exercises the point-of-sale screen's side menu and the actions behind its entries. It checks
 * which entries each role gets, that every entry's icon draws a real sign, and that picking an
 * entry closes the menu and pushes a screen on the fake navigator. It also covers the cashier's
 * day summary at log-out, resetting the sync passphrase and the messages shown after an import.
 * SideMenuTest opens a CashierPosScreen for the cashier or the admin on a FakeNavigator at
 * 1280x720, and sell records a one-item cash sale. Dialogs are answered by DialogScript steps set
 * up before the call that opens them, one step for each dialog in turn.
 */
#include "app/screens/till/cashier_pos_screen.h"
#include "app/screens/till/pos_side_menu.h"
#include "app/services/checkout_service.h"
#include "app/services/sync/sync_service.h"
#include "app/ui/snackbar.h"
#include "app/ui/theme/pos_style.h"
#include "gui/pos_test_support.h"

#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace kestrava;
using namespace kestrava::test;

namespace {

class SideMenuTest : public PosFixture {
protected:
    CashierPosScreen* open(bool admin) {
        // The user id follows the role, and nav is passed in so that pushes and sign-outs are
        // recorded on it.
        auto* screen = new CashierPosScreen(admin ? adminId() : cashierId(), admin, &nav);
        nav.resize(1280, 720);
        screen->resize(1280, 720);
        nav.show();
        // Data is loaded explicitly, and settle then lets any queued loading finish before the
        // test looks.
        screen->loadData();
        settle();
        return screen;
    }
    void sell(std::int64_t cashier, const Product& p, std::int64_t qty) {
        CheckoutRequest req;
        req.items = {{p, qty}};
        req.paymentMethod = kPaymentCash;
        req.cashierId = cashier;
        req.timestamp = now();
        // Each sale goes through its own CheckoutService over the shared store, with one line and
        // the current fake time.
        CheckoutService(store()).record(req);
    }
    FakeNavigator nav;
};

TEST_F(SideMenuTest, EntriesPerRole) {
    const QStringList cashier = open(false)->findChild<PosSideMenu*>()->entryTexts();
    EXPECT_EQ(cashier, QStringList({"SYNC", "Import Stock Patch", "Export Sales", "Import Ack",
                                    "Reset Sync Passphrase", "MONEY", "Credit Book", "Cash in / out", "APP",
                                    "About",
                                    "Log out"}));
    // The fixture's TearDown runs between the two opens, as it does between roles in the About
    // test's loop.
    SideMenuTest::TearDown();
    const QStringList admin = open(true)->findChild<PosSideMenu*>()->entryTexts();
    // Beyond the cashier's list, the admin gets more entries under MONEY and a whole BUSINESS
    // group.
    EXPECT_EQ(admin, QStringList({"SYNC", "Import Stock Patch", "Export Sales", "Import Ack",
                                  "Reset Sync Passphrase", "MONEY", "Money at a Glance", "Credit Book",
                                  "Cash in / out", "Suppliers", "Cash-up", "Open drawer", "BUSINESS", "Business Settings", "Sales Reports",
                                  "Sales History PDF", "APP", "About", "Log out"}));
}

// Every entry shows a sign. A character no installed font has would leave the place of the icon
// empty (or a box): such an icon looks the same as one drawn from a character nobody has.
TEST_F(SideMenuTest, EveryEntryShowsASign) {
    // Draws the icon at 20x20 with a device pixel ratio of 2 and turns it into a mask, '#' where
    // alpha is above 64, so two icons can be compared pixel by pixel.
    const auto inkOf = [](const QIcon& icon) {
        const QImage image = icon.pixmap(QSize(20, 20), 2.0).toImage();
        QByteArray mask;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) mask += qAlpha(image.pixel(x, y)) > 64 ? '#' : '.';
        return mask;
    };
    // The reference is the drawing of a character the comment above treats as covered by no font.
    // An entry whose mask equals it shows no real sign.
    const QByteArray missing = inkOf(pos::glyphIcon(QString(QChar(0xE000)), Qt::white, 20));
    auto* menu = open(true)->findChild<PosSideMenu*>();
    int entries = 0;
    for (auto* b : menu->findChildren<QPushButton*>()) {
        const QByteArray ink = inkOf(b->icon());
        // More than 20 inked pixels are required, so a nearly blank icon also fails.
        EXPECT_GT(ink.count('#'), 20) << b->text().toStdString();
        EXPECT_NE(ink, missing) << b->text().toStdString();
        ++entries;
    }
    // A lower bound, so a menu that built no buttons cannot pass with zero checks.
    EXPECT_GE(entries, 14);
}

TEST_F(SideMenuTest, EntryClosesTheMenuAndOpensItsScreen) {
    CashierPosScreen* screen = open(true);
    auto* menu = screen->findChild<PosSideMenu*>();
    QTest::mouseClick(child(screen, "Menu"), Qt::LeftButton);
    EXPECT_TRUE(menu->isOpen());
    QTest::mouseClick(child(menu, "Suppliers"), Qt::LeftButton);
    EXPECT_FALSE(menu->isOpen());
    EXPECT_EQ(nav.pushed, QStringList({"SuppliersScreen"}));
    QTest::mouseClick(child(screen, "Sales history"), Qt::LeftButton);
    // Sales history is reached from a control on the screen itself, not from the menu.
    EXPECT_EQ(nav.pushed.last(), "SalesHistoryScreen");
}

TEST_F(SideMenuTest, AboutOpensTheAboutScreenForBothRoles) {
    for (bool admin : {false, true}) {
        CashierPosScreen* screen = open(admin);
        auto* menu = screen->findChild<PosSideMenu*>();
        QTest::mouseClick(child(screen, "Menu"), Qt::LeftButton);
        QTest::mouseClick(child(menu, "About"), Qt::LeftButton);
        ASSERT_FALSE(nav.pushed.isEmpty());
        // The About push is recorded as "aboutScreen", in a different case from the other screen
        // names.
        EXPECT_EQ(nav.pushed.last(), "aboutScreen") << (admin ? "admin" : "cashier");
        SideMenuTest::TearDown();
    }
}

TEST_F(SideMenuTest, CashierLogOutShowsTheDaySummary) {
    const Product bread = product("Bread", 1.25, 50);
    const Product milk = product("Milk", 3.0, 50);
    CheckoutRequest three;
    three.items = {{bread, 2}, {milk, 1}, {bread, 1}};
    const std::int64_t eggs = *product("Eggs", 0.5, 9).id;
    // The third line starts as a copy of bread and becomes eggs by swapping its id and price, so
    // the checkout holds bread x2, milk x1 and eggs x1.
    three.items[2].product.id = eggs;
    three.items[2].product.retailPriceUsd = 0.5;
    three.paymentMethod = kPaymentCash;
    three.cashierId = cashierId();
    three.timestamp = now();
    CheckoutService(store()).record(three);
    sell(cashierId(), milk, 1);
    // Made under the admin's id, so it must stay out of the cashier's summary.
    sell(adminId(), milk, 5);  // someone else's
    // Voids the eggs line of the cashier's sales with reason "x", leaving one voided and three
    // completed.
    for (const SaleRecord& r : store().getSales(cashierId()))
        if (r.productId == eggs) store().voidSale(*r.saleUuid, "x");

    CashierPosScreen* screen = open(false);
    QString title, completed, total, voided;
    DialogScript script;
    // Reads the rows, which may lack a voided line and so are null-checked, then clicks Log Out
    // later so the dialog can close.
    script.then([&](QWidget* d) {
        title = d->windowTitle();
        completed = d->findChild<QLabel*>("completedRow")->text();
        total = d->findChild<QLabel*>("totalRow")->text();
        auto* v = d->findChild<QLabel*>("voidedRow");
        voided = v ? v->text() : QString();
        QAbstractButton* logOut = nullptr;
        for (auto* b : d->findChildren<QAbstractButton*>())
            if (b->text() == "Log Out") logOut = b;
        clickLater(logOut);
    });
    // Returns only once the scripted click has closed the summary, after which the navigator has
    // one sign-out.
    screen->handleLogout();
    // The title joins the label and the cashier's stored name with an em dash.
    EXPECT_EQ(title, "Today's Summary \u2014 " + store().getUserById(cashierId())->name);
    EXPECT_EQ(completed, "3 sale(s) completed");
    // Bread 2 x 1.25 + milk 3.00 + milk 3.00; the voided eggs and the administrator's sale do not
    // count.
    EXPECT_EQ(total, "Total: $8.50");
    EXPECT_EQ(voided, "1 sale(s) voided");
    EXPECT_EQ(nav.signOuts, 1);
}

TEST_F(SideMenuTest, CashierWithNoSalesAndAdminWithoutSummary) {
    CashierPosScreen* cashier = open(false);
    QString completed, total;
    bool voidedRow = true;
    DialogScript script;
    script.then([&](QWidget* d) {
        completed = d->findChild<QLabel*>("completedRow")->text();
        total = d->findChild<QLabel*>("totalRow")->text();
        // With nothing voided, the voided row is never created.
        voidedRow = d->findChild<QLabel*>("voidedRow") != nullptr;
        // Queued so that reject runs inside the dialog's own event loop, after this step returns.
        QMetaObject::invokeMethod(d, "reject", Qt::QueuedConnection);  // dismissing logs out too
    });
    cashier->handleLogout();
    EXPECT_EQ(completed, "0 sale(s) completed");
    EXPECT_EQ(total, "Total: $0.00");
    EXPECT_FALSE(voidedRow);
    EXPECT_EQ(nav.signOuts, 1);

    CashierPosScreen* admin = open(true);
    admin->handleLogout();
    // The script still holds only the cashier's dialog, so the admin's log-out opened none but
    // still signed out.
    EXPECT_EQ(script.titles().size(), 1);  // no summary for the administrator
    EXPECT_EQ(nav.signOuts, 2);
}

}  // namespace

namespace {

// Keeps secrets in a map. Write always succeeds, and read gives nullopt for a key never written.
class MemorySecrets final : public SecretStore {
public:
    std::optional<QString> read(const QString& key) override {
        return values.contains(key) ? std::optional<QString>(values.value(key)) : std::nullopt;
    }
    bool write(const QString& key, const QString& value) override {
        values[key] = value;
        return true;
    }
    void remove(const QString& key) override { values.remove(key); }
    QMap<QString, QString> values;
};

TEST_F(SideMenuTest, ResetSyncPassphraseOnlyAfterConfirming) {
    auto secrets = std::make_shared<MemorySecrets>();
    // Only the key's presence matters below, not the value stored under it.
    secrets->values["sync_key_hex"] = QString(64, QChar('a'));
    platform().secrets = secrets;
    CashierPosScreen* screen = open(false);
    DialogScript script;
    // The first confirmation is cancelled, the second accepted, matching the two reset calls
    // below.
    script.then([](QWidget* d) {
              EXPECT_EQ(d->windowTitle(), "Reset sync passphrase?");
              clickLater(d->findChild<QAbstractButton*>("Cancel"));
          })
        .then([](QWidget* d) { clickLater(d->findChild<QAbstractButton*>("Reset")); });
    screen->resetSyncPassphrase();
    // Cancelling leaves the stored key in place.
    EXPECT_TRUE(secrets->values.contains("sync_key_hex"));
    screen->resetSyncPassphrase();
    EXPECT_FALSE(secrets->values.contains("sync_key_hex"));
    EXPECT_EQ(currentSnackText(screen), "Sync passphrase cleared");
}

TEST_F(SideMenuTest, ImportResultMessages) {
    CashierPosScreen* screen = open(false);
    // A known message is shown first so the test can tell that a cancelled import leaves it
    // untouched.
    showSnack(screen, "-");
    screen->showImportResult({ImportKind::cancelled, "x"});
    EXPECT_EQ(currentSnackText(screen), "-");
    // Added after the screen loaded, so products() holds it only if the patch result reloads the
    // list.
    product("Fresh", 1.0, 3);
    screen->showImportResult({ImportKind::patch, "Stock updated"});
    EXPECT_EQ(currentSnackText(screen), "Stock updated");
    EXPECT_EQ(screen->products().size(), 1);  // reloaded after a patch
    screen->showImportResult({ImportKind::unrecognized, "That file wasn't recognized"});
    EXPECT_EQ(currentSnackText(screen), "That file wasn't recognized");
}

}  // namespace
