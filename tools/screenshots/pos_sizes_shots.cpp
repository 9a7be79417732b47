// The till on common small screens: a cart, the cash dialog and the credit picker at
// 1024 x 600, 1280 x 720 and 1366 x 768.
#include "app/db/database_helper.h"
#include "app/platform/platform.h"
#include "app/screens/till/cashier_pos_screen.h"
#include "app/shell/home_screen.h"
#include "app/ui/dialogs/checkout_dialogs.h"
#include "tools/screenshots/shooter.h"

#include <QDateTime>
#include <QLineEdit>

#include <cmath>

namespace shots {

void shootPosSizes(Shooter& shooter, KestravaApp& window, const ShotContext& context) {
    const QSize original = window.size();
    window.showHome(QString::fromLatin1(kRoleCashier), context.cashierId);
    settle();
    auto* home = qobject_cast<HomeScreen*>(window.rootScreen());
    auto* pos = home ? qobject_cast<CashierPosScreen*>(home->tabScreen(0)) : nullptr;
    if (!pos) return;
    home->selectTab(0);
    pos->setActiveCurrency(QStringLiteral("ZAR"));
    // Four lines, the first twice, of products well in stock.
    const QList<Product> products = pos->products();
    int lines = 0;
    for (int i = 0; i < products.size() && lines < 4; i += 5) {
        if (products[i].qtyStock < 5) continue;
        pos->addToCart(products[i]);
        if (lines == 0) pos->addToCart(products[i]);
        ++lines;
    }
    DatabaseHelper* store = &DatabaseHelper::instance();
    const QDate today = QDateTime::fromMSecsSinceEpoch(platform().clock->nowMs()).date();

    for (const QSize size : {QSize(1024, 600), QSize(1366, 768), QSize(1280, 720)}) {
        window.resize(size);
        settle();
        const QString prefix = QStringLiteral("90_pos_%1x%2_").arg(size.width()).arg(size.height());
        shooter.shot(prefix + QStringLiteral("till_cart"));
        const double total = pos->cartTotalInActiveCurrency();
        shooter.shotModal(
            prefix + QStringLiteral("cash_received"),
            [&] {
                CashReceivedDialog dialog(total, pos->activeCurrency(), pos);
                dialog.exec();
            },
            [&](QDialog& d) {
                if (auto* field = d.findChild<QLineEdit*>(QStringLiteral("amountField")))
                    field->setText(QString::number(std::ceil(total / 50.0) * 50.0, 'f', 2));
            });
        shooter.shotModal(prefix + QStringLiteral("credit_picker"), [&] {
            showCreditCustomerPicker(
                pos, [store] { return store->getCustomerSummaries(); },
                [](QWidget*) { return std::optional<Customer>(); }, today);
        });
    }
    window.resize(original);
    settle();
}

}  // namespace shots
