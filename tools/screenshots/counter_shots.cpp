// Cash in and out of the drawer and the day's closes, on the small screens shops use.
#include "app/db/database_helper.h"
#include "app/models/app_user.h"
#include "app/platform/platform.h"
#include "app/screens/reports/cashup_screen.h"
#include "app/screens/reports/day_close_panel.h"
#include "app/screens/till/drawer_cash_dialog.h"
#include "app/services/counter/drawer_cash.h"
#include "app/ui/navigation.h"
#include "tools/screenshots/shooter.h"

#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableView>

namespace shots {

namespace {
// Every shot in this group is taken once at each of these sizes.
const QList<QSize> kScreens{QSize(1024, 600), QSize(1366, 768)};
}  // namespace

// Two drawer moves are recorded before the loop, so both cash-ups show them: 50000 cents (500.00)
// of ZAR in and 1850 cents (18.50) of USD out, the same move the dialog is then filled with.
void shootCounterCash(Shooter& shooter, KestravaApp& window, const ShotContext& context) {
    const QSize original = window.size();
    window.showHome(QString::fromLatin1(kRoleAdmin), context.adminId);
    settle();
    // The day's cash in and out, before the cash-up is opened.
    const std::int64_t now = clockNowMs();
    auto& store = DatabaseHelper::instance();
    DrawerCashRequest change{DrawerMove::In, QStringLiteral("ZAR"), 50000,
                             QStringLiteral("Change from the bank"), std::nullopt,
                             context.adminId, QStringLiteral("Admin")};
    recordDrawerCash(store, change, now);
    DrawerCashRequest bread{DrawerMove::Out, QStringLiteral("USD"), 1850,
                            QStringLiteral("Bread delivery"), QStringLiteral("Stock / Goods"),
                            context.adminId, QStringLiteral("Admin")};
    recordDrawerCash(store, bread, now);
    // The day is closed only on the first pass; the second size shows the same closed day rather
    // than closing it again.
    bool closed = false;
    for (const QSize& size : kScreens) {
        window.resize(size);
        settle(50);
        const QString suffix = QStringLiteral("_%1x%2").arg(size.width()).arg(size.height());
        shooter.shotModal(
            QStringLiteral("93_cash_in_out") + suffix,
            [&] { showDrawerCashDialog(window.rootScreen(), context.adminId, QStringLiteral("Admin")); },
            [](QDialog& d) {
                d.findChild<QRadioButton*>(QStringLiteral("cashOut"))->setChecked(true);
                d.findChild<QLineEdit*>(QStringLiteral("amount"))->setText(QStringLiteral("18.50"));
                d.findChild<QComboBox*>(QStringLiteral("reason"))
                    ->setEditText(QStringLiteral("Bread delivery"));
            });

        auto* cashup = new CashupScreen;
        pushScreen(window.rootScreen(), cashup);
        CashupView* view = cashup->view();
        view->setSignedIn(QStringLiteral("Admin"));
        // The counted USD is one dollar short, floored at zero: 2500 cents expected is typed as
        // "24.00", and 50 cents expected as "0.00".
        const std::int64_t expected =
            view->cashup().currency(QStringLiteral("USD")).expectedCashCents();
        view->countedField(QStringLiteral("USD"))
            ->setText(QString::number(static_cast<double>(std::max<std::int64_t>(expected - 100, 0)) / 100.0, 'f', 2));
        if (!closed) {
            view->closeDay();
            closed = true;
        }
        settle();
        shooter.shot(QStringLiteral("94_cashup_closed") + suffix);
        // Scrolls the closes card into view and selects its first row, only if the view has a
        // scroll area.
        if (auto* scroll = view->findChild<QScrollArea*>()) {
            scroll->ensureWidgetVisible(view->closesCard());
            view->closesCard()->list()->selectRow(0);
        }
        shooter.shot(QStringLiteral("95_day_closes") + suffix);
        // A new cash-up screen is pushed on each pass, so this one is popped before the next size.
        window.popScreen();
        settle(50);
    }
    window.resize(original);
    settle();
}

}  // namespace shots
