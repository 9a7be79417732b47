/*
 * Builds the cashier's home: three tabs (POS, Stock, About) whose screens the factory creates by
 * index, with a warning note above them when the signed-in cashier still uses the initial PIN.
 */
#include "app/shell/cashier_home_screen.h"

#include "app/screens/signin/about_screen.h"
#include "app/screens/till/cashier_pos_screen.h"
#include "app/screens/catalogue/cashier_stock_screen.h"
#include "app/shell/first_start/initial_pin_banner.h"
#include "app/ui/placeholder_screen.h"

#include <QVBoxLayout>

namespace kestrava {

namespace {
const QList<TabSpec>& cashierTabs() {
    static const QList<TabSpec> tabs = {
        {QStringLiteral("POS"), IconKind::PosTerminal, true},
        {QStringLiteral("Stock"), IconKind::StockBox, true},
        {QStringLiteral("About"), IconKind::Info, false},
    };
    return tabs;
}
}  // namespace

Screen* makeCashierTab(int index, std::int64_t userId) {
    switch (index) {
    // The second argument is false here, where the administrator's POS passes true.
    case 0: return new CashierPosScreen(userId, false);
    case 1: return new CashierStockScreen;
    case 2: return new AboutScreen;
    default: return new PlaceholderScreen(QString());
    }
}

CashierHomeScreen::CashierHomeScreen(std::int64_t userId, const TabFactory& factory,
                                     QWidget* parent)
    : HomeScreen(userId, cashierTabs(), factory, parent) {
    setObjectName("cashierHome");
    // No note is added when the layout is not a vertical column or the account is not on the
    // initial PIN; otherwise it goes in at index 0, above the tabs.
    auto* column = qobject_cast<QVBoxLayout*>(layout());
    if (QWidget* note = column ? makeInitialPinNote(userId, this) : nullptr)
        column->insertWidget(0, note);
}

}  // namespace kestrava
