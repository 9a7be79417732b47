/*
 * Decides whether a credit sale may be recorded. A sale with no saved customer passes at once;
 * otherwise the customer's limit check is read from the store, and a read error is shown as a
 * snackbar and refuses the sale. A sale over the limit first shows the refusal dialog, then asks
 * for the administrator's approval. Between these modal steps a QPointer checks that `parent`
 * still exists, and the sale is refused if it has gone.
 */
#include "app/screens/till/credit_limit_gate.h"

#include "app/db/database_helper.h"
#include "app/services/counter/credit_limits.h"
#include "app/ui/dialogs/approval_prompt.h"
#include "app/ui/snackbar.h"
#include "app/ui/theme/pos_style.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <exception>

namespace kestrava {

namespace {

// The refusal; true when the cashier asks for the administrator's approval.
bool askOverLimit(QWidget* parent, const QString& text) {
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("CreditLimitRefusal"));
    dialog.setWindowTitle(QStringLiteral("Over the credit limit"));
    dialog.setMinimumWidth(400);
    auto* layout = new QVBoxLayout(&dialog);
    auto* title = new QLabel(QStringLiteral("Over the credit limit"), &dialog);
    title->setStyleSheet(QStringLiteral("font-size: 17px; font-weight: bold; color: %1;")
                             .arg(pos::cssColour(pos::kRed)));
    layout->addWidget(title);
    auto* words = new QLabel(text, &dialog);
    words->setObjectName(QStringLiteral("creditLimitText"));
    words->setWordWrap(true);
    layout->addWidget(words);
    auto* buttons = new QHBoxLayout;
    auto* cancel = new QPushButton(QStringLiteral("Cancel sale"), &dialog);
    cancel->setObjectName(QStringLiteral("Cancel"));
    cancel->setProperty("variant", "text");
    // Neither button is the dialog's default, and focus starts on Cancel, so stopping the sale is
    // the easy path.
    cancel->setAutoDefault(false);
    auto* approve = new QPushButton(QStringLiteral("Administrator approves"), &dialog);
    approve->setObjectName(QStringLiteral("askApproval"));
    approve->setAutoDefault(false);
    buttons->addStretch();
    buttons->addWidget(cancel);
    buttons->addWidget(approve);
    layout->addLayout(buttons);
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    QObject::connect(approve, &QPushButton::clicked, &dialog, &QDialog::accept);
    cancel->setFocus();
    // Escape or closing the window rejects, so those also count as cancelling.
    return dialog.exec() == QDialog::Accepted;
}

}  // namespace

bool allowCreditSale(QWidget* parent, std::int64_t signedInUserId, const Customer& customer,
                     double saleUsd) {
    // Without a customer id there is no balance to check, so the sale passes.
    if (!customer.id) return true;
    // The dialogs below run their own event loops, during which `parent` may be deleted; the guard
    // becomes null then, and the sale is refused.
    QPointer<QWidget> guard(parent);
    CreditLimitCheck check;
    try {
        check = checkCreditSale(DatabaseHelper::instance(), *customer.id, saleUsd);
    } catch (const std::exception& e) {
        showSnack(parent,
                  QStringLiteral("Could not read the credit limit: ") + QString::fromUtf8(e.what()),
                  SnackKind::Error);
        return false;
    }
    // A sale within the limit passes without any dialog.
    if (!check.over()) return true;
    const QString words = creditLimitRefusal(customer.name, check);
    // Cancelling, or a parent destroyed while the dialog was open, refuses before any approval is
    // asked for.
    if (!askOverLimit(parent, words) || !guard) return false;
    const std::optional<QString> approver = requestApproval(
        parent, signedInUserId, words, ApprovalService::Need::Always);
    // The guard is checked again because the approval prompt runs another modal loop; only a
    // returned approver lets the sale through.
    return guard && approver.has_value();
}

}  // namespace kestrava
