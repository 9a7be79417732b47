/*
 * Shows what a list of stocktake lines comes to: four summary labels above a read-only six-column
 * table. showCount works everything out again from the lines on each call through reviewOf,
 * overwriting the labels and resizing the table. The "found" and "without cost" labels hide when
 * their text is empty, so a count with neither shows only the missing and counted summaries.
 */
#include "app/screens/catalogue/stocktake/stocktake_review_view.h"

#include "app/services/stocktake/stocktake_review.h"
#include "app/ui/theme/pos_style.h"
#include "app/ui/widgets/widgets.h"
#include "app/utils/money.h"

#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

namespace kestrava {

namespace {

// Items get enabled and selectable flags but not editable, so cells cannot be typed into even
// apart from the view's edit triggers. Numeric cells are right-aligned.
QTableWidgetItem* item(const QString& text, bool number = false) {
    auto* i = new QTableWidgetItem(text);
    i->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    if (number) i->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return i;
}

}  // namespace

StocktakeReviewView::StocktakeReviewView(QWidget* parent) : QWidget(parent) {
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(6);
    missing_ = makeLabel(QString(), "cardHeading", this);
    missing_->setObjectName(QStringLiteral("stocktakeMissing"));
    missing_->setWordWrap(true);
    found_ = makeLabel(QString(), "muted", this);
    found_->setWordWrap(true);
    counted_ = makeLabel(QString(), "muted", this);
    counted_->setWordWrap(true);
    noCost_ = makeLabel(QString(), "muted", this);
    noCost_->setWordWrap(true);
    noCost_->setStyleSheet(QStringLiteral("color: %1;").arg(pos::cssColour(pos::kAmber)));
    for (QLabel* l : {missing_, found_, counted_, noCost_}) col->addWidget(l);

    // The column count of 6 must match the six header labels, the resize loop and the setItem
    // column indexes in showCount.
    table_ = new QTableWidget(0, 6, this);
    table_->setObjectName(QStringLiteral("stocktakeChanges"));
    table_->setHorizontalHeaderLabels({QStringLiteral("Product"), QStringLiteral("Expected"),
                                       QStringLiteral("Counted"), QStringLiteral("Variance"),
                                       QStringLiteral("At cost"), QStringLiteral("At retail")});
    table_->verticalHeader()->hide();
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The product name takes the spare width, and the numeric columns shrink to their contents.
    table_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int c = 1; c < 6; ++c)
        table_->horizontalHeader()->setSectionResizeMode(c, QHeaderView::ResizeToContents);
    col->addWidget(table_, 1);
}

void StocktakeReviewView::showCount(const QList<StocktakeLine>& lines) {
    const StocktakeReview review = reviewOf(lines);
    const StocktakeTotals& t = review.totals;
    missing_->setText(missingText(t, true));
    const QString found = foundText(t, true);
    found_->setText(found);
    found_->setVisible(!found.isEmpty());
    // The matching figure is the counted products minus the changed ones. For example, 10 counted
    // with 3 changes reads "10 counted, 7 matching".
    counted_->setText(QStringLiteral("Net %1 at cost. %2 counted, %3 matching; %4 not counted "
                                     "(left as they are).")
                          .arg(usd(t.netAtCost()))
                          .arg(t.countedProducts)
                          .arg(t.countedProducts - review.changes.size())
                          .arg(t.notCounted));
    const QString none = withoutCostText(t);
    noCost_->setText(none);
    noCost_->setVisible(!none.isEmpty());

    // Setting the row count first drops rows left over from a previous, longer call. Each
    // remaining cell is then replaced by setItem.
    table_->setRowCount(static_cast<int>(review.changes.size()));
    for (int r = 0; r < review.changes.size(); ++r) {
        const StocktakeLine& l = review.changes[r];
        const std::int64_t v = l.variance();
        table_->setItem(r, 0, item(l.name));
        table_->setItem(r, 1, item(QString::number(l.expected), true));
        // counted is dereferenced, so each line in changes must carry a count.
        table_->setItem(r, 2, item(QString::number(*l.counted), true));
        // Gains get an explicit plus sign: 3 shows "+3", -2 shows "-2" and 0 shows "0".
        auto* variance = item(v > 0 ? QStringLiteral("+%1").arg(v) : QString::number(v), true);
        // Only negative variances are red. A zero variance would be green.
        variance->setForeground(v < 0 ? pos::kRed : pos::kGreen);
        table_->setItem(r, 3, variance);
        table_->setItem(r, 4, item(costValueText(l), true));
        // The at-cost column goes through costValueText, while retail is formatted straight from
        // the line's retail value.
        table_->setItem(r, 5, item(centsMoney(l.valueAtRetail()), true));
    }
}

}  // namespace kestrava
