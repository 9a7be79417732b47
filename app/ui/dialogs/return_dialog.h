#pragma once

#include "app/services/counter/returns.h"

#include <QDialog>
#include <QList>
#include <QMap>
#include <QString>

#include <cstdint>

class QCheckBox;
class QLabel;
class QLineEdit;
class QSpinBox;

namespace kestrava {

// What the person at the till chose to take back; the caller records it through the returns
// service.
struct ReturnChoice {
    QList<std::int64_t> take;  // parallel to the checkout's lines
    QString reason;
    bool restock = true;
    bool cashForEcoCash = false;
};

// "Return items": each line of the checkout with what can still come back and a count, the
// reason, whether the items go back into stock, and the refund as it stands, in the paying
// currency. Accepts only a choice the returns service would take.
class ReturnDialog : public QDialog {
    Q_OBJECT
public:
    // `header` describes the original sale (its time, payment and reference).
    ReturnDialog(ReturnableCheckout checkout, const QMap<std::int64_t, QString>& productNames,
                 const QString& header, QWidget* parent = nullptr);

    const ReturnChoice& choice() const { return choice_; }

private:
    QList<std::int64_t> counts() const;
    void refresh();
    void confirm();

    ReturnableCheckout checkout_;
    QList<QSpinBox*> spins_;
    QLineEdit* reason_;
    QCheckBox* restock_;
    QCheckBox* cashRefund_ = nullptr;
    QLabel* refund_;
    QLabel* error_;
    ReturnChoice choice_;
};

}  // namespace kestrava
