/*
 * Builds the "Return items" dialog for one ReturnableCheckout. Each sale line gets a name, a state
 * caption and a spin box capped at what it can still return, and spins_ index i matches
 * checkout_.lines index i. Any spin change calls refresh(), which prices the current counts
 * through refundCents. confirm() checks the counts and the reason, then stores a ReturnChoice and
 * accepts; cancelling leaves choice_ unset. A cash-refund option appears only when the checkout's
 * payment code is neither the cash nor the credit marker.
 */
#include "app/ui/dialogs/return_dialog.h"

#include "app/models/sale_record.h"
#include "app/ui/theme/pos_style.h"
#include "app/ui/widgets/widgets.h"

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

namespace kestrava {

namespace {

// Builds the caption under a line's name. A voided line shows only its sold quantity; otherwise
// qty 5, returned 2, returnable 3 gives "sold 5, 2 returned · 3 can come back".
QString lineState(const SaleRecord& line, std::int64_t returned, std::int64_t returnable) {
    if (line.voided) return QStringLiteral("sold %1, voided").arg(line.qty);
    QString text = QStringLiteral("sold %1").arg(line.qty);
    if (returned > 0) text += QStringLiteral(", %1 returned").arg(returned);
    return text + QStringLiteral(" \u00B7 %1 can come back").arg(returnable);
}

}  // namespace

ReturnDialog::ReturnDialog(ReturnableCheckout checkout,
                           const QMap<std::int64_t, QString>& productNames, const QString& header,
                           QWidget* parent)
    : QDialog(parent), checkout_(std::move(checkout)) {
    setWindowTitle(QStringLiteral("Return items"));
    setObjectName(QStringLiteral("ReturnDialog"));
    setMinimumWidth(440);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 18, 24, 18);
    layout->setSpacing(8);
    auto* title = new QLabel(QStringLiteral("Return items"), this);
    title->setStyleSheet(QStringLiteral("font-size: 17px; font-weight: bold;"));
    layout->addWidget(title);
    auto* about = makeLabel(header, "muted", this);
    about->setObjectName(QStringLiteral("returnHeader"));
    about->setWordWrap(true);
    layout->addWidget(about);

    // The lines scroll: a long checkout still leaves the reason and buttons on a small screen.
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* list = new QWidget(scroll);
    auto* grid = new QGridLayout(list);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(12);
    for (qsizetype i = 0; i < checkout_.lines.size(); ++i) {
        const SaleRecord& line = checkout_.lines.at(i);
        const std::int64_t returnable = checkout_.returnable(i);
        // Each sale line takes two grid rows, the name above its caption, and its spin box spans
        // both rows in column 1.
        const int row = static_cast<int>(i) * 2;
        auto* name = new QLabel(productNames.value(line.productId, QStringLiteral("Unknown product")), list);
        name->setObjectName(QStringLiteral("returnName"));
        grid->addWidget(name, row, 0);
        auto* state = makeLabel(lineState(line, checkout_.returned.value(i), returnable), "caption", list);
        state->setObjectName(QStringLiteral("returnState"));
        grid->addWidget(state, row + 1, 0);
        auto* spin = new QSpinBox(list);
        spin->setObjectName(QStringLiteral("returnQty%1").arg(i));
        spin->setAccessibleName(QStringLiteral("How many %1 come back").arg(name->text()));
        // QSpinBox works in int, so the cap is clamped to INT_MAX. A line with nothing returnable
        // gets range 0..0 and is disabled.
        const int most = static_cast<int>(
            std::min<std::int64_t>(returnable, std::numeric_limits<int>::max()));
        spin->setRange(0, most);
        spin->setEnabled(most > 0);
        spin->setMinimumHeight(32);
        grid->addWidget(spin, row, 1, 2, 1);
        // Every spin change reprices the refund and hides any error shown.
        connect(spin, &QSpinBox::valueChanged, this, [this] { refresh(); });
        spins_ << spin;
    }
    grid->setColumnStretch(0, 1);
    scroll->setWidget(list);
    layout->addWidget(scroll, 1);

    reason_ = new QLineEdit(this);
    reason_->setObjectName(QStringLiteral("returnReason"));
    reason_->setPlaceholderText(QStringLiteral("Reason for the return (required)"));
    reason_->setAccessibleName(QStringLiteral("Reason for the return"));
    reason_->setMaxLength(200);
    reason_->setMinimumHeight(34);
    layout->addWidget(reason_);
    restock_ = new QCheckBox(QStringLiteral("Put the items back in stock"), this);
    restock_->setObjectName(QStringLiteral("restockBox"));
    restock_->setChecked(true);
    restock_->setToolTip(QStringLiteral("Leave unticked for damaged goods"));
    layout->addWidget(restock_);
    // The payment code is read from the first line, and an empty checkout has none, so no
    // cash-refund box appears.
    const QString code = checkout_.isEmpty() ? QString() : checkout_.lines.first().ecocashCode;
    // cashRefund_ stays null for cash and credit sales, and confirm() treats a missing box as "no
    // cash refund".
    if (!code.isEmpty() && code != QLatin1String(kPaymentCash) && code != QLatin1String(kPaymentCredit)) {
        cashRefund_ = new QCheckBox(QStringLiteral("Pay back in cash instead of EcoCash"), this);
        cashRefund_->setObjectName(QStringLiteral("cashRefundBox"));
        layout->addWidget(cashRefund_);
    }
    refund_ = new QLabel(this);
    refund_->setObjectName(QStringLiteral("refundText"));
    refund_->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: bold; color: %1;")
                               .arg(pos::cssColour(pos::kAccent)));
    layout->addWidget(refund_);
    error_ = new QLabel(this);
    error_->setObjectName(QStringLiteral("errorText"));
    error_->setStyleSheet(QStringLiteral("color: %1;").arg(pos::cssColour(pos::kRed)));
    error_->setWordWrap(true);
    error_->hide();
    layout->addWidget(error_);

    auto* buttons = new QHBoxLayout;
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("Cancel"));
    cancel->setProperty("variant", "text");
    cancel->setAutoDefault(false);
    auto* confirmButton = new QPushButton(QStringLiteral("Return items"), this);
    confirmButton->setObjectName(QStringLiteral("confirmReturn"));
    confirmButton->setAutoDefault(false);
    confirmButton->setMinimumHeight(34);
    buttons->addStretch();
    buttons->addWidget(cancel);
    buttons->addWidget(confirmButton);
    layout->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(confirmButton, &QPushButton::clicked, this, &ReturnDialog::confirm);
    connect(reason_, &QLineEdit::returnPressed, this, &ReturnDialog::confirm);
    // Editing the reason hides the error so a stale message does not linger while it is corrected.
    connect(reason_, &QLineEdit::textChanged, error_, &QLabel::hide);
    // The first refresh prices the all-zero counts, so the refund line is filled before the dialog
    // shows.
    refresh();
    // Focus goes to the first line that can still return something; if none can, no spin box takes
    // it.
    for (QSpinBox* spin : spins_)
        if (spin->isEnabled()) {
            spin->setFocus();
            break;
        }
}

QList<std::int64_t> ReturnDialog::counts() const {
    QList<std::int64_t> take;
    for (const QSpinBox* spin : spins_) take << spin->value();
    return take;
}

void ReturnDialog::refresh() {
    error_->hide();
    // The refund is shown in the currency recorded on the first line.
    const QString currency = checkout_.isEmpty() ? QString() : checkout_.lines.first().currencyUsed;
    refund_->setText(QStringLiteral("Refund: ") +
                     chargeText(currency, checkout_.refundCents(counts())));
}

void ReturnDialog::confirm() {
    const QList<std::int64_t> take = counts();
    QString problem;
    bool any = false;
    for (qsizetype i = 0; i < take.size(); ++i) {
        // The counts are checked again against returnable(i) even though the spin ranges cap them;
        // if several lines are over, the last one's message is the one kept.
        if (take.at(i) > checkout_.returnable(i))
            problem = QStringLiteral("Only %1 of a line can still come back").arg(checkout_.returnable(i));
        any = any || take.at(i) > 0;
    }
    // Only one problem is shown, checked in order: a count over its limit, then nothing chosen,
    // then an empty reason.
    if (problem.isEmpty() && !any) problem = QStringLiteral("Choose how many of an item come back");
    if (problem.isEmpty() && reason_->text().trimmed().isEmpty())
        problem = QStringLiteral("A reason is required");
    if (!problem.isEmpty()) {
        error_->setText(problem);
        error_->show();
        // The dialog is enlarged after the error appears so the wrapped message is not clipped.
        growToFit(this);
        return;
    }
    // The counts keep line order, and the reason is trimmed exactly as it was checked above.
    choice_ = ReturnChoice{take, reason_->text().trimmed(), restock_->isChecked(),
                           cashRefund_ && cashRefund_->isChecked()};
    accept();
}

}  // namespace kestrava
