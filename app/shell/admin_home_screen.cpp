#include "app/shell/admin_home_screen.h"

#include "app/screens/admin_products_screen.h"
#include "app/screens/admin_rates_screen.h"
#include "app/screens/cashier_pos_screen.h"

#include "app/ui/placeholder_screen.h"

namespace kestrava {

namespace {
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
    case 3: return new PlaceholderScreen(QStringLiteral("Expenses"));
    case 4: return new PlaceholderScreen(QStringLiteral("Insights"));
    default: return new PlaceholderScreen(QString());
    }
}

AdminHomeScreen::AdminHomeScreen(std::int64_t userId, const TabFactory& factory, QWidget* parent)
    : HomeScreen(userId, adminTabs(), factory, parent) {
    setObjectName("adminHome");
}

}  // namespace kestrava
