#pragma once

#include "app/services/counter/approvals.h"

#include <QDialog>
#include <QString>

#include <cstdint>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

namespace kestrava {

// "Administrator's approval": the administrator types their PIN on the till for what the
// cashier is about to do. Accepted once a right PIN was given; wrong PINs are counted apart
// from the sign-in (see ApprovalService).
class ApprovalPrompt : public QDialog {
    Q_OBJECT
  public:
    ApprovalPrompt(ApprovalService service, const QString& what, QWidget* parent = nullptr);

    // The administrator's name once approved.
    const QString& approver() const { return approver_; }

  private:
    void approve();
    void showLock();
    void setMessage(const QString& text);

    ApprovalService service_;
    QString approver_;
    QLineEdit* pin_;
    QLabel* message_;
    QPushButton* approveButton_;
    QTimer* lockTick_;
};

// The one question the till asks before a step that may need the administrator: the
// approver's name; '' when nobody has to approve (the setting is off for a step that only
// needs it then, or the signed-in user is the administrator: none means the administrator);
// nothing when the prompt was cancelled, approvals are locked, or the store could not be read
// (said on `parent`).
std::optional<QString> requestApproval(
    QWidget* parent, std::optional<std::int64_t> signedInUserId, const QString& what,
    ApprovalService::Need need = ApprovalService::Need::IfRequired);

}  // namespace kestrava
