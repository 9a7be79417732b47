// The till on common small screens: a cart, the cash dialog and the credit picker at
// 1024 x 600, 1280 x 720 and 1366 x 768; a 20-line cart and the cashier's own cash-up at
// 1024 x 600 and 1366 x 768.
#include "app/db/database_helper.h"
#include "app/platform/platform.h"
#include "app/screens/reports/cashup_screen.h"
#include "app/screens/till/cashier_pos_screen.h"
#include "app/shell/home_screen.h"
#include "app/ui/dialogs/checkout_dialogs.h"
#include "app/ui/navigation.h"
#include "tools/screenshots/shooter.h"

#include <QDateTime>
#include <QLineEdit>

#include <cmath>

namespace shots {

namespace {
const QList<QSize> kCashierScreens{QSize(1024, 600), QSize(1366, 768)};
}  // namespace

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

    // Twenty lines, more than the cart shows at once: the newest is the one in view.
    for (int i = 0; i < products.size() && pos->cart().size() < 20; ++i) {
        if (products[i].qtyStock < 5) continue;
        pos->addToCart(products[i]);
    }
    for (const QSize size : kCashierScreens) {
        window.resize(size);
        settle();
        shooter.shot(QStringLiteral("90_pos_%1x%2_till_20_lines").arg(size.width()).arg(size.height()));
    }
    window.resize(original);
    settle();
}

// The cashier's own cash-up, as "Today's Summary" opens it: the whole window, the rand drawer
// counted a little short.
void shootCashierCashup(Shooter& shooter, KestravaApp& window, const ShotContext& context) {
    const QSize original = window.size();
    window.showHome(QString::fromLatin1(kRoleCashier), context.cashierId);
    settle();
    for (const QSize& size : kCashierScreens) {
        window.resize(size);
        auto* cashup = new CashupScreen(context.cashierId);
        pushScreen(window.rootScreen(), cashup);
        CashupView* view = cashup->view();
        view->floatField(QStringLiteral("ZAR"))->setText(QStringLiteral("500.00"));
        const std::int64_t expected =
            view->cashup().currency(QStringLiteral("ZAR")).expectedCashCents();
        view->countedField(QStringLiteral("ZAR"))
            ->setText(QString::number(static_cast<double>(expected - 144) / 100.0, 'f', 2));
        shooter.shot(
            QStringLiteral("92_cashier_cashup_%1x%2").arg(size.width()).arg(size.height()));
        window.popScreen();
        settle(50);
    }
    window.resize(original);
    settle();
}

}  // namespace shots
