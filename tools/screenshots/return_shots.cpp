// Counter operations: the return dialog over the cashier's sales history, one item coming
// back, at 1024 x 600 and 1366 x 768.
#include "app/models/app_user.h"
#include "app/screens/reports/sales_history_screen.h"
#include "tools/screenshots/shooter.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QSpinBox>

#include <algorithm>

namespace shots {

// At each size, this opens the cashier's sales history, picks one checkout and shoots its return
// dialog. It then pops the history and finally restores the window size.
void shootReturnDialog(Shooter& shooter, KestravaApp& window, const ShotContext& context) {
    const QSize original = window.size();
    window.showHome(QString::fromLatin1(kRoleCashier), context.cashierId);
    settle();
    for (const QSize& size : {QSize(1024, 600), QSize(1366, 768)}) {
        window.resize(size);
        auto* history = new SalesHistoryScreen(context.cashierId);
        window.pushScreen(history);
        history->loadData();
        settle();
        // The checkout with the most lines that can still come back shows the dialog best.
        const SaleGroup* best = nullptr;
        // Keeps the group with the most rows that have a positive quantity and are not voided; on
        // a tie, the earlier group stays. For counts 2, 3, 3, the second group is chosen. If no
        // group has any such row, best stays null and no dialog is shot.
        qsizetype most = 0;
        for (const SaleGroup& g : history->groups()) {
            const auto open = std::count_if(g.rows.begin(), g.rows.end(), [](const SaleRecord& r) {
                return r.qty > 0 && !r.voided;
            });
            if (open > most) {
                most = open;
                best = &g;
            }
        }
        if (best) {
            // A copy of the chosen group is handed to returnItems.
            const SaleGroup group = *best;
            shooter.shotModal(
                QStringLiteral("93_return_dialog_%1x%2").arg(size.width()).arg(size.height()),
                [&] { history->returnItems(group); },
                [](QDialog& d) {
                    // Sets the first row's return quantity to 1 and types a reason, when widgets
                    // with those names exist.
                    if (auto* spin = d.findChild<QSpinBox*>(QStringLiteral("returnQty0")))
                        spin->setValue(1);
                    if (auto* reason = d.findChild<QLineEdit*>(QStringLiteral("returnReason")))
                        reason->setText(QStringLiteral("Past its date"));
                });
        }
        window.popScreen();
        settle(50);
    }
    window.resize(original);
    settle();
}

}  // namespace shots
