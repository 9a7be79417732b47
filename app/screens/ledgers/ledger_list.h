#pragma once

#include "app/ui/widgets/tap_list_view.h"

#include <QAbstractListModel>
#include <QColor>
#include <QString>
#include <QStyledItemDelegate>
#include <QVector>

namespace kestrava {

class ScrollingHeader;

// One painted row of a ledger list (a customer, a supplier, an account's history line, an
// expense): lines of text on the left, an amount on the right, an optional bin button.
struct LedgerRow {
    QString title;
    QColor titleColour;    // invalid: the text colour
    QString body;          // a second line in the text colour (a description)
    QString caption;       // a muted line (dates, who, phone)
    QColor captionColour;  // invalid: muted
    QString tag;           // a short bold label under the rest ("OVERDUE")
    QColor tagColour;
    QString amount;
    QColor amountColour;
    bool alert = false;      // red border
    bool deletable = false;  // shows the bin button
};

// The rows of a ledger list; the screen filters by naming which of them show.
class LedgerRowModel : public QAbstractListModel {
    Q_OBJECT
  public:
    explicit LedgerRowModel(QObject* parent = nullptr);

    void setRows(QVector<LedgerRow> rows);  // shows them all
    void showOnly(QVector<int> indexes);    // indexes into the rows given
    const QVector<LedgerRow>& allRows() const { return rows_; }
    const LedgerRow& rowAt(int visibleRow) const { return rows_.at(visible_.at(visibleRow)); }
    // The index in the rows given of a visible row.
    int sourceIndex(int visibleRow) const { return visible_.value(visibleRow, -1); }
    // Some row has a bin button: every row keeps its place free, so the amounts line up.
    bool anyDeletable() const { return anyDeletable_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

  private:
    QVector<LedgerRow> rows_;
    QVector<int> visible_;
    bool anyDeletable_ = false;
};

class LedgerRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
  public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    static int rowHeight(const LedgerRow& row);
    // Where the bin button of a row drawn in `rowRect` sits.
    static QRect binRect(const QRect& rowRect);
};

// A list of ledger rows. Every press on a row counts as one tap; a tap on the bin asks to
// delete the row. Enter opens the current row and Delete asks to delete it.
class LedgerListView : public TapListView {
    Q_OBJECT
  public:
    explicit LedgerListView(QWidget* parent = nullptr);
    LedgerRowModel* rows() const { return model_; }
    // Grows to show every row instead of scrolling (for short lists inside a scrolling page).
    void setFitToContents(bool fit);
    // Keeps a band free at the bottom (under a floating button) so the last row can be read.
    void reserveBottom(int pixels) { setViewportMargins(0, 0, 0, pixels); }
    // Puts `header` in front of the rows, scrolling with them (see ScrollingHeader).
    void setHeader(QWidget* header);
    // The view index of a row of rows(), with or without a header in front.
    QModelIndex viewIndex(int row) const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  signals:
    void deleteTapped(int row);

  protected:
    int rowOf(const QModelIndex& index) const override;  // the row of rows(), or -1
    void tap(int row, const QModelIndex& index, std::optional<QPoint> at) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    int contentHeight() const;
    void refit();

    LedgerRowModel* model_;
    ScrollingHeader* header_ = nullptr;
    bool fit_ = false;
};

}  // namespace kestrava
