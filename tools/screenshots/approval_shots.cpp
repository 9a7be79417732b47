// The administrator's approval prompt on the till and a customer over their credit limit (the
// account and the credit book with those over their limit first), at 1024 x 600 and 1366 x 768.
#include "app/db/counter/credit_limits_store.h"
#include "app/db/database_helper.h"
#include "app/models/app_user.h"
#include "app/platform/preferences.h"
#include "app/screens/ledgers/credit/credit_book_screen.h"
#include "app/screens/ledgers/credit/customer_detail_screen.h"
#include "app/ui/dialogs/approval_prompt.h"

#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>

#include <cmath>
#include <optional>

// Last: it takes the Qt and theme headers above as given.
#include "tools/screenshots/shooter.h"

namespace shots {

void shootApprovals(Shooter& shooter, KestravaApp& window, const ShotContext& context) {
    Preferences::current().setLedgerSingleDeviceAck(true);
    auto& store = DatabaseHelper::instance();
    // The customer who owes the most, given a limit below what they owe.
    std::optional<CustomerSummary> owing;
    for (const CustomerSummary& s : store.getCustomerSummaries())
        if (s.isOwing() && (!owing || s.balance > owing->balance)) owing = s;
    if (!owing) return;
    const std::int64_t customerId = *owing->customer.id;
    const double limit = std::floor(owing->balance / 2);
    credit_limits::setLimit(store, customerId, limit, platform().clock->nowMs());

    const QSize original = window.size();
    for (const QSize size : {QSize(1024, 600), QSize(1366, 768)}) {
        window.resize(size);
        const QString prefix =
            QStringLiteral("96_approvals_%1x%2_").arg(size.width()).arg(size.height());
        window.showHome(QString::fromLatin1(kRoleCashier), context.cashierId);
        settle();
        shooter.shotModal(
            prefix + QStringLiteral("prompt"),
            [&] {
                requestApproval(&window, context.cashierId,
                                QStringLiteral("Void Bread 700g x2"),
                                ApprovalService::Need::Always);
            },
            [](QDialog& d) {
                d.findChild<QLineEdit*>(QStringLiteral("approvalPin"))->setText(QStringLiteral("12"));
            });

        window.showHome(QString::fromLatin1(kRoleAdmin), context.adminId);
        settle();
        auto* account = new CustomerDetailScreen(customerId, true, context.adminId);
        window.pushScreen(account);
        account->loadData();
        shooter.shot(prefix + QStringLiteral("customer_over_limit"));
        window.popScreen();
        settle(50);
        auto* book = new CreditBookScreen(true, context.adminId);
        window.pushScreen(book);
        book->loadData();
        book->setOverLimitFirst(true);
        shooter.shot(prefix + QStringLiteral("credit_book_over_limit_first"));
        window.popScreen();
        settle(50);
    }
    window.resize(original);
    credit_limits::setLimit(store, customerId, std::nullopt, platform().clock->nowMs());
    settle();
}

}  // namespace shots
