/*
 * Asks for the administrator's PIN before an action and reports who approved it. requestApproval
 * first asks the ApprovalService whether approval is needed at all. If it is, it runs the prompt
 * modally and returns the approver when the prompt is accepted. Inside the prompt, approve()
 * checks the PIN through the service and maps each result to accepting or to a message. showLock,
 * driven by a one-second timer while the lock lasts, shows and then clears the lockout's time
 * left.
 */
#include "app/ui/dialogs/approval_prompt.h"

#include "app/services/access/pin_lockout.h"
#include "app/ui/guard.h"
#include "app/ui/snackbar.h"
#include "app/ui/theme/pos_style.h"
#include "app/ui/widgets/widgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <exception>

namespace kestrava {

// The service is held by value for the prompt's whole life.
ApprovalPrompt::ApprovalPrompt(ApprovalService service, const QString& what, QWidget* parent)
    : QDialog(parent), service_(service) {
    setObjectName(QStringLiteral("ApprovalPrompt"));
    setWindowTitle(QStringLiteral("Administrator's approval"));
    setMinimumWidth(380);
    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel(QStringLiteral("Administrator's approval"), this);
    title->setStyleSheet(QStringLiteral("font-size: 17px; font-weight: bold;"));
    layout->addWidget(title);
    auto* text = new QLabel(what, this);
    text->setObjectName(QStringLiteral("approvalWhat"));
    text->setWordWrap(true);
    layout->addWidget(text);
    auto* ask = new QLabel(QStringLiteral("The administrator enters their PIN to approve."), this);
    ask->setWordWrap(true);
    ask->setStyleSheet(QStringLiteral("color: %1;").arg(pos::cssColour(pos::kMutedText)));
    layout->addWidget(ask);
    pin_ = new QLineEdit(this);
    pin_->setObjectName(QStringLiteral("approvalPin"));
    pin_->setEchoMode(QLineEdit::Password);
    pin_->setPlaceholderText(QStringLiteral("Administrator's PIN"));
    pin_->setAccessibleName(QStringLiteral("Administrator's PIN"));
    layout->addWidget(pin_);
    message_ = new QLabel(this);
    message_->setObjectName(QStringLiteral("approvalMessage"));
    message_->setWordWrap(true);
    message_->setStyleSheet(QStringLiteral("color: %1;").arg(pos::cssColour(pos::kRed)));
    message_->hide();
    layout->addWidget(message_);
    auto* buttons = new QHBoxLayout;
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("Cancel"));
    cancel->setProperty("variant", "text");
    // Neither button is auto-default, so Enter in the PIN field reaches approve() through
    // returnPressed only.
    cancel->setAutoDefault(false);
    approveButton_ = new QPushButton(QStringLiteral("Approve"), this);
    approveButton_->setObjectName(QStringLiteral("Approve"));
    approveButton_->setAutoDefault(false);
    buttons->addStretch();
    buttons->addWidget(cancel);
    buttons->addWidget(approveButton_);
    layout->addLayout(buttons);
    // The lock's time left counts down while the prompt is open.
    lockTick_ = new QTimer(this);
    lockTick_->setInterval(1000);

    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(approveButton_, &QPushButton::clicked, this, [this] { runGuarded(this, [&] { approve(); }); });
    connect(pin_, &QLineEdit::returnPressed, this, [this] { runGuarded(this, [&] { approve(); }); });
    connect(lockTick_, &QTimer::timeout, this, [this] { runGuarded(this, [&] { showLock(); }); });
    pin_->setFocus();
    // A lock already running shows, and starts counting down, as soon as the prompt opens.
    showLock();
}

void ApprovalPrompt::setMessage(const QString& text) {
    message_->setText(text);
    message_->setVisible(!text.isEmpty());
    growToFit(this);
}

// Ticks restart the timer only when it is stopped; once the lock ends, only a lock message is
// cleared, so "Incorrect PIN" stays.
void ApprovalPrompt::showLock() {
    const std::int64_t left = service_.lockedMs();
    if (left > 0) {
        setMessage(QStringLiteral("Approvals are locked. ") + lockoutMessage(left));
        if (!lockTick_->isActive()) lockTick_->start();
        return;
    }
    lockTick_->stop();
    if (message_->text().startsWith(QStringLiteral("Approvals are locked."))) setMessage(QString());
}

void ApprovalPrompt::approve() {
    const QString pin = pin_->text().trimmed();
    // An empty PIN while locked still goes to the check, so the service reports the lock.
    if (pin.isEmpty() && service_.lockedMs() == 0) {
        setMessage(QStringLiteral("Enter the administrator's PIN"));
        return;
    }
    ApprovalService::Outcome outcome;
    try {
        outcome = service_.check(pin);
    } catch (const std::exception& e) {
        setMessage(QStringLiteral("Could not check the PIN: ") + QString::fromUtf8(e.what()));
        return;
    }
    // The PIN is cleared after each completed check, but left in place when the check throws.
    pin_->clear();
    switch (outcome.result) {
        case ApprovalService::Result::Approved:
            // Kept for approver() before the dialog closes.
            approver_ = outcome.approver;
            accept();
            return;
        case ApprovalService::Result::WrongPin:
            setMessage(QStringLiteral("Incorrect PIN"));
            return;
        case ApprovalService::Result::Locked:
            showLock();
            return;
        case ApprovalService::Result::NoAdministrator:
            setMessage(QStringLiteral("There is no active administrator to approve"));
            return;
    }
}

// Empty string when no approval is needed, the approver when approved, nullopt when cancelled,
// failed or the parent is gone.
std::optional<QString> requestApproval(QWidget* parent, std::optional<std::int64_t> signedInUserId,
                                       const QString& what, ApprovalService::Need need) {
    // The parent may be deleted while the prompt runs; the guard then turns the result into
    // nullopt and stops the snack.
    QPointer<QWidget> guard(parent);
    try {
        ApprovalService service = ApprovalService::current();
        if (!service.needsApproval(signedInUserId, need)) return QString();
        ApprovalPrompt prompt(service, what, parent);
        if (prompt.exec() != QDialog::Accepted || !guard) return std::nullopt;
        return prompt.approver();
    } catch (const std::exception& e) {
        if (guard)
            showSnack(parent,
                      QStringLiteral("Could not ask for approval: ") + QString::fromUtf8(e.what()),
                      SnackKind::Error);
        return std::nullopt;
    }
}

}  // namespace kestrava
