#pragma once

#include <QFrame>

class QCheckBox;

namespace kestrava {

// The settings card "APPROVALS": whether a cashier's voids and returns need the administrator's
// PIN at the till. Kept in the shop's database; the box stays as it was when the write fails.
class ApprovalsCard : public QFrame {
    Q_OBJECT
  public:
    explicit ApprovalsCard(QWidget* parent = nullptr);

    void refresh();
    void setRequired(bool on);

  private:
    QCheckBox* required_;
};

}  // namespace kestrava
