#pragma once

#include <QAbstractProxyModel>
#include <QPointer>

class QListView;
class QWidget;

namespace kestrava {

// A list model seen with one extra row in front: row 0 holds no data and cannot be selected
// (a header widget covers it); row n + 1 is the source's row n.
class HeaderRowModel : public QAbstractProxyModel {
    Q_OBJECT
  public:
    using QAbstractProxyModel::QAbstractProxyModel;

    void setSourceModel(QAbstractItemModel* source) override;
    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex&) const override { return {}; }
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QModelIndex mapToSource(const QModelIndex& proxyIndex) const override;
    QModelIndex mapFromSource(const QModelIndex& sourceIndex) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
};

// The index of the source's row behind `index` when it comes from a HeaderRowModel (an
// invalid index for the header row); `index` itself otherwise. For delegates that read
// their own model.
QModelIndex throughHeader(const QModelIndex& index);

// Puts `header` (a summary card, a search field, a note) in front of the rows of `view`, as
// part of the list: it scrolls away with the rows, so that on a short screen the rows get the
// room. The rows stay painted from the view's own model, which is shown through a
// HeaderRowModel; the header's height follows its contents and the list's width. Call once
// the view has its model and delegate; the view then owns this.
class ScrollingHeader : public QObject {
    Q_OBJECT
  public:
    ScrollingHeader(QListView* view, QWidget* header);

    QWidget* header() const { return header_; }
    // The source row shown at a view index, or -1 for the header (or no row).
    int sourceRow(const QModelIndex& viewIndex) const;
    // The view index of a source row.
    QModelIndex viewIndex(int sourceRow) const;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    int headerHeight() const;
    void relayout();
    void place();

    QListView* view_;
    QPointer<QWidget> header_;
    HeaderRowModel* rows_;
    int laidOutHeight_ = -1;
    int laidOutWidth_ = -1;
};

}  // namespace kestrava
