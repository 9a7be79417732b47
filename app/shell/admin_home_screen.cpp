#include "app/shell/admin_home_screen.h"

#include "app/screens/reports/admin_analytics_screen.h"
#include "app/screens/ledgers/admin_expenses_screen.h"
#include "app/screens/catalogue/admin_products_screen.h"
#include "app/screens/settings/admin_rates_screen.h"
#include "app/screens/till/cashier_pos_screen.h"
#include "app/shell/safety/backup_banners.h"
#include "app/shell/entry.h"
#include "app/shell/first_start/initial_pin_banner.h"
#include "app/ui/snackbar.h"

#include "app/ui/placeholder_screen.h"

#include <QVBoxLayout>

namespace kestrava {

namespace {
// Long enough to read the file's name and what to do.
constexpr int kDatabaseProblemMs = 15000;

// Rates is not reloaded on selection: it keeps what the administrator is typing.
const QList<TabSpec>& adminTabs() {
    static const QList<TabSpec> tabs = {
        {QStringLiteral("POS"), IconKind::PosTerminal, true},
        {QStringLiteral("Products"), IconKind::StockBox, true},
        {QStringLiteral("Rates"), IconKind::CurrencyExchange, false},
        {QStringLiteral("Expenses"), IconKind::LongReceipt, true},
        {QStringLiteral("Insights"), IconKind::AnalyticsChart, true},
    };
    return tabs;
}
}  // namespace

Screen* makeAdminTab(int index, std::int64_t userId) {
    switch (index) {
    case 0: return new CashierPosScreen(userId, true);
    case 1: return new AdminProductsScreen;
    case 2: return new AdminRatesScreen(userId);
    case 3: return new AdminExpensesScreen;
    case 4: return new AdminAnalyticsScreen();
    default: return new PlaceholderScreen(QString());
    }
}

AdminHomeScreen::AdminHomeScreen(std::int64_t userId, const TabFactory& factory, QWidget* parent)
    : HomeScreen(userId, adminTabs(), factory, parent) {
    setObjectName("adminHome");
    // Above the tabs: an initial PIN still in use, then backup trouble (a failure in red, no
    // backup on another disk in amber).
    if (auto* column = qobject_cast<QVBoxLayout*>(layout())) {
        column->insertWidget(0, new BackupBanners(this));
        column->insertWidget(0, new InitialPinBanner(this));
    }
    // A damaged database found at start-up: the administrator hears it in red on the till.
    whenDatabaseChecked(this, [this](const QString& problem) {
        showSnack(this, problem, SnackKind::Error, kDatabaseProblemMs);
    });
}

}  // namespace kestrava
