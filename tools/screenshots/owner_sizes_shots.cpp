// The owner's lists, the insights and the cashier's cash-up on common small screens:
// 1024 x 600 and 1366 x 768. Each list is shot at its top and again scrolled down, where the
// summary card has gone up with the rows.
#include "app/models/app_user.h"
#include "app/platform/preferences.h"
#include "app/screens/reports/admin_analytics_screen.h"
#include "app/screens/ledgers/admin_expenses_screen.h"
#include "app/screens/catalogue/admin_products_screen.h"
#include "app/screens/reports/cashup_screen.h"
#include "app/screens/ledgers/credit/credit_book_screen.h"
#include "app/screens/ledgers/ledger_list.h"
#include "app/shell/home_screen.h"

#include <QListView>
#include <QScrollArea>
#include <QScrollBar>

// Last: it takes the Qt and theme headers above as given.
#include "tools/screenshots/shooter.h"

namespace shots {

namespace {

// Shoots the list at the top, then scrolled halfway, then returns it to the top: with a scroll
// maximum of 800, the second shot is at 400. A null list is skipped.
void shootList(Shooter& shooter, QListView* list, const QString& name) {
    if (!list) return;
    list->verticalScrollBar()->setValue(0);
    shooter.shot(name);
    list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum() / 2);
    shooter.shot(name + QStringLiteral("_scrolled"));
    list->verticalScrollBar()->setValue(0);
}

}  // namespace

void shootOwnerSizes(Shooter& shooter, KestravaApp& window, const ShotContext& context) {
    // Marks the ledger single-device notice as acknowledged, for every shot in this group.
    Preferences::current().setLedgerSingleDeviceAck(true);
    const QSize original = window.size();
    for (const QSize size : {QSize(1024, 600), QSize(1366, 768)}) {
        window.resize(size);
        const QString prefix =
            QStringLiteral("95_owner_%1x%2_").arg(size.width()).arg(size.height());
        // Shows the home screen again at each size, after the resize.
        window.showHome(QString::fromLatin1(kRoleAdmin), context.adminId);
        settle();
        auto* home = qobject_cast<HomeScreen*>(window.rootScreen());
        if (!home) return;
        home->selectTab(1);
        if (auto* products = qobject_cast<AdminProductsScreen*>(home->tabScreen(1)))
            shootList(shooter, products->listView(), prefix + QStringLiteral("products"));
        home->selectTab(3);
        if (auto* expenses = qobject_cast<AdminExpensesScreen*>(home->tabScreen(3)))
            shootList(shooter, expenses->list(), prefix + QStringLiteral("expenses"));
        home->selectTab(4);
        // Shoots the insights tab at the top, then halfway down when it has a scroll area.
        shooter.shot(prefix + QStringLiteral("insights"));
        if (auto* scroll = home->tabScreen(4)->findChild<QScrollArea*>()) {
            scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum() / 2);
            shooter.shot(prefix + QStringLiteral("insights_lower"));
        }
        // The credit book is pushed over the home screen, loaded, shot as a list at the top and
        // halfway down, then popped.
        auto* book = new CreditBookScreen(true, context.adminId);
        window.pushScreen(book);
        book->loadData();
        shootList(shooter, book->list(), prefix + QStringLiteral("credit_book"));
        window.popScreen();
        settle(50);

        // The cash-up is shot under the cashier's home, and no cashier id is passed to
        // CashupScreen.
        window.showHome(QString::fromLatin1(kRoleCashier), context.cashierId);
        auto* cashup = new CashupScreen;
        window.pushScreen(cashup);
        cashup->loadData();
        shooter.shot(prefix + QStringLiteral("cashier_cashup"));
        window.popScreen();
        settle(50);
    }
    // Puts the window back to its size from before this group.
    window.resize(original);
    settle();
}

}  // namespace shots
