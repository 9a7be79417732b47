/*
 * Runs the "Find a sale" dialog on top of two caller callbacks: Search returns the matching sale
 * records and Describe turns each one into a list row. find() runs once at construction and again
 * on Find, on Enter in the reference field and on every new day. It refills found_ and the list in
 * the same order, so a list row number indexes found_ directly. choose() copies the record in the
 * current row into chosen_ and accepts, so chosen() holds a value only after an accepted dialog.
 */
#include "app/ui/dialogs/find_sale_dialog.h"

#include "app/services/checkout_service.h"
#include "app/ui/guard.h"
#include "app/ui/theme/pos_style.h"
#include "app/ui/widgets/widgets.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace kestrava {

FindSaleDialog::FindSaleDialog(Search search, Describe describe, QDate today, QWidget* parent)
    : QDialog(parent), search_(std::move(search)), describe_(std::move(describe)) {
    setWindowTitle(QStringLiteral("Find a sale"));
    setObjectName(QStringLiteral("FindSaleDialog"));
    setMinimumWidth(460);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 18, 24, 18);
    layout->setSpacing(8);
    auto* title = new QLabel(QStringLiteral("Find a sale"), this);
    title->setStyleSheet(QStringLiteral("font-size: 17px; font-weight: bold;"));
    layout->addWidget(title);
    layout->addWidget(makeLabel(QStringLiteral("By day, or by the reference on its receipt"),
                                "muted", this));
    auto* row = new QHBoxLayout;
    day_ = new QDateEdit(today, this);
    day_->setObjectName(QStringLiteral("findDay"));
    day_->setCalendarPopup(true);
    // No future day can be chosen, because the picker's ceiling is the day passed in.
    day_->setMaximumDate(today);
    day_->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    day_->setAccessibleName(QStringLiteral("Day of the sale"));
    day_->setMinimumHeight(34);
    row->addWidget(day_);
    reference_ = new QLineEdit(this);
    reference_->setObjectName(QStringLiteral("findReference"));
    reference_->setPlaceholderText(QStringLiteral("Reference, e.g. 1A2B-3C4D"));
    reference_->setAccessibleName(QStringLiteral("Receipt reference"));
    reference_->setMaxLength(20);
    reference_->setMinimumHeight(34);
    row->addWidget(reference_, 1);
    auto* findButton = new QPushButton(QStringLiteral("Find"), this);
    findButton->setObjectName(QStringLiteral("findButton"));
    // None of the buttons is auto-default, so Enter in the reference field only fires
    // returnPressed and runs a search, and never also presses "Return items".
    findButton->setAutoDefault(false);
    findButton->setMinimumHeight(34);
    row->addWidget(findButton);
    layout->addLayout(row);
    results_ = new QListWidget(this);
    results_->setObjectName(QStringLiteral("findResults"));
    results_->setUniformItemSizes(true);
    layout->addWidget(results_, 1);
    note_ = makeLabel(QString(), "muted", this);
    note_->setObjectName(QStringLiteral("findNote"));
    layout->addWidget(note_);
    auto* buttons = new QHBoxLayout;
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("Cancel"));
    cancel->setProperty("variant", "text");
    cancel->setAutoDefault(false);
    auto* open = new QPushButton(QStringLiteral("Return items"), this);
    open->setObjectName(QStringLiteral("chooseSale"));
    open->setAutoDefault(false);
    open->setMinimumHeight(34);
    buttons->addStretch();
    buttons->addWidget(cancel);
    buttons->addWidget(open);
    layout->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(findButton, &QPushButton::clicked, this, guarded(this, [this] { find(); }));
    connect(reference_, &QLineEdit::returnPressed, this, guarded(this, [this] { find(); }));
    // The reference is cleared first because a typed reference takes precedence in find(); without
    // the clear, a new day would search the old reference again.
    connect(day_, &QDateEdit::dateChanged, this, guarded(this, [this] {
                reference_->clear();
                find();
            }));
    connect(open, &QPushButton::clicked, this, &FindSaleDialog::choose);
    connect(results_, &QListWidget::itemActivated, this, &FindSaleDialog::choose);
    // The reference is still empty here, so the dialog opens listing the sales of `today`.
    find();
    reference_->setFocus();
}

void FindSaleDialog::find() {
    const QString typed = reference_->text().trimmed();
    // An invalid non-empty reference stops here before anything is cleared, so the previous
    // results and found_ stay as they were under the hint.
    if (!typed.isEmpty() && !referenceKey(typed)) {
        note_->setText(QStringLiteral("A reference is 8 letters and digits, like 1A2B-3C4D"));
        return;
    }
    // Only one criterion goes to Search: an empty reference sends the day and an empty string, and
    // a typed one sends no day and the trimmed text.
    found_ = typed.isEmpty() ? search_(day_->date(), QString()) : search_(std::nullopt, typed);
    results_->clear();
    for (const SaleRecord& line : found_) results_->addItem(describe_(line));
    // The first row is preselected, so "Return items" or Enter works at once on a single match.
    if (!found_.isEmpty()) results_->setCurrentRow(0);
    note_->setText(found_.isEmpty() ? QStringLiteral("No sales found")
                                    : QStringLiteral("%1 found").arg(found_.size()));
}

void FindSaleDialog::choose() {
    const int row = results_->currentRow();
    // currentRow() is -1 when the list is empty or nothing is selected, and the upper bound keeps
    // the at() call inside found_.
    if (row < 0 || row >= found_.size()) {
        note_->setText(QStringLiteral("Choose a sale first"));
        return;
    }
    chosen_ = found_.at(row);
    accept();
}

}  // namespace kestrava
