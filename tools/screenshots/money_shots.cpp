// Money on small screens: a new install whose rand and ZiG rates are not set yet (the Rates
// tab, and the expense it refuses), at 1024 x 600 and 1366 x 768.
#include "app/db/database_helper.h"
#include "app/screens/ledgers/admin_expenses_screen.h"
#include "app/shell/home_screen.h"
#include "tools/screenshots/shooter.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

namespace shots {

namespace {

// Both pictures in this group are taken at each of these window sizes.
const QList<QSize> kSmallScreens{QSize(1024, 600), QSize(1366, 768)};

// Builds the file name from a name and a size: sized("93_rates_not_set", QSize(1024, 600)) gives
// "93_rates_not_set_1024x600".
QString sized(const char* name, const QSize& size) {
    return QStringLiteral("%1_%2x%3").arg(QLatin1String(name)).arg(size.width()).arg(size.height());
}

}  // namespace

void shootRatesNotSet(Shooter& shooter, KestravaApp& window, const ShotContext& context) {
    auto& store = DatabaseHelper::instance();
    // Keeps the current rates so they can be restored at the end, and later groups see the seeded
    // rates again.
    const QList<ExchangeRate> kept = store.getRates();
    // What a new install holds: the seeded 1.0 for both.
    store.setRate(QStringLiteral("ZAR"), 1.0);
    store.setRate(QStringLiteral("ZiG"), 1.0);
    const QSize original = window.size();
    window.showHome(QString::fromLatin1(kRoleAdmin), context.adminId);
    settle();
    auto* home = qobject_cast<HomeScreen*>(window.rootScreen());
    for (const QSize& size : kSmallScreens) {
        // When the root is not a HomeScreen, no pictures are taken, but the rates and window size
        // are still restored.
        if (!home) break;
        window.resize(size);
        home->selectTab(2);
        // Reloads the Rates tab after selecting it, so it shows the 1.0 values just written.
        if (auto* rates = home->tabScreen(2)) rates->loadData();
        shooter.shot(sized("93_rates_not_set", size));
        home->selectTab(3);
        auto* expenses = qobject_cast<AdminExpensesScreen*>(home->tabScreen(3));
        // When tab 3 is not an AdminExpensesScreen, the expense picture is skipped at this size,
        // but the next size still tries.
        if (!expenses) continue;
        expenses->loadData();
        shooter.shotModal(
            sized("94_expense_rate_not_set", size), [&] { expenses->addExpense(); },
            [](QDialog& d) {
                // Fills in a rand expense and clicks save inside prepare, before the shot is
                // taken, so the picture shows what saving gives while the rates are unset.
                d.findChild<QLineEdit*>(QStringLiteral("description"))
                    ->setText(QStringLiteral("Tray of tomatoes"));
                d.findChild<QComboBox*>(QStringLiteral("currency"))
                    ->setCurrentText(QStringLiteral("ZAR"));
                d.findChild<QLineEdit*>(QStringLiteral("amount"))->setText(QStringLiteral("185"));
                if (auto* save = d.findChild<QPushButton*>(QStringLiteral("save"))) save->click();
            });
    }
    // Writes back each kept rate by its currency.
    for (const ExchangeRate& r : kept) store.setRate(r.currency, r.rate);
    window.resize(original);
    settle();
}

}  // namespace shots
