// The credit book, a customer's account, the suppliers and one supplier, the money overview,
// and the expenses tab with its "Add Expense" dialog, over the demo shop.
#include "app/db/database_helper.h"
#include "app/platform/preferences.h"
#include "app/screens/ledgers/admin_expenses_screen.h"
#include "app/screens/ledgers/credit/credit_book_screen.h"
#include "app/screens/ledgers/credit/customer_detail_screen.h"
#include "app/screens/ledgers/money_overview_screen.h"
#include "app/screens/ledgers/suppliers/supplier_detail_screen.h"
#include "app/screens/ledgers/suppliers/suppliers_screen.h"
#include "app/shell/home_screen.h"
#include "app/ui/theme/app_theme.h"
#include "app/ui/navigation.h"
#include "tools/screenshots/shooter.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPointer>

namespace shots {

namespace {

// Shows `screen` over the home, shoots it, and closes it again.
template <typename T>
void shootPushed(Shooter& shooter, KestravaApp& window, T* screen, const QString& name,
                 const std::function<void(T&)>& more = {}) {
    // loadData runs after the push, so the screen loads once it is shown; `more` runs after the
    // first shot, and the screen is popped either way.
    window.pushScreen(screen);
    screen->loadData();
    shooter.shot(name);
    if (more) more(*screen);
    window.popScreen();
    settle(50);
}

}  // namespace

void shootLedger(Shooter& shooter, KestravaApp& window, const ShotContext& context) {
    // Set before any ledger screen opens in this group.
    Preferences::current().setLedgerSingleDeviceAck(true);
    auto& store = DatabaseHelper::instance();
    const auto customers = store.getCustomerSummaries();
    const auto suppliers = store.getSupplierSummaries();

    shootPushed(shooter, window, new CreditBookScreen(true, context.adminId),
                QStringLiteral("72_credit_book"));
    // The customer with the longest history tells the most.
    std::int64_t richest = 0;
    // Starts at -1 so an owing customer with no entries can still be chosen. Only owing customers
    // count, and a tie keeps the earlier one. If none owes, `richest` stays 0 and the account shot
    // is skipped.
    qsizetype most = -1;
    for (const CustomerSummary& s : customers) {
        const auto n = store.getCreditEntries(*s.customer.id).size();
        if (s.isOwing() && n > most) {
            most = n;
            richest = *s.customer.id;
        }
    }
    if (richest)
        shootPushed(shooter, window, new CustomerDetailScreen(richest, true, context.adminId),
                    QStringLiteral("73_customer_account"));
    shootPushed(shooter, window, new SuppliersScreen, QStringLiteral("74_suppliers"));
    // The first supplier's account, shot only if there is any supplier.
    if (!suppliers.isEmpty())
        shootPushed(shooter, window, new SupplierDetailScreen(*suppliers.first().supplier.id),
                    QStringLiteral("75_supplier_account"));
    shootPushed(shooter, window, new MoneyOverviewScreen(context.adminId),
                QStringLiteral("76_money_overview"));

    // On the administrator's home, tab 3 holds the expenses. It ends back on tab 0 so the next
    // group starts from the first tab.
    if (auto* home = qobject_cast<HomeScreen*>(window.rootScreen())) {
        home->selectTab(3);
        shooter.shot(QStringLiteral("77_expenses"));
        if (auto* expenses = qobject_cast<AdminExpensesScreen*>(home->tabScreen(3))) {
            shooter.shotModal(
                QStringLiteral("78_expenses_add"), [&] { expenses->addExpense(); },
                [](QDialog& d) {
                    d.findChild<QLineEdit*>(QStringLiteral("description"))
                        ->setText(QStringLiteral("Tray of tomatoes"));
                    d.findChild<QComboBox*>(QStringLiteral("currency"))
                        ->setCurrentText(QStringLiteral("ZAR"));
                    d.findChild<QLineEdit*>(QStringLiteral("amount"))
                        ->setText(QStringLiteral("185.00"));
                });
        }
        home->selectTab(0);
    }
}

}  // namespace shots
