/*
 * Shows a list model with one empty row in front and lays a widget over that row, so the widget
 * scrolls with the list. HeaderRowModel shifts every source row down by one and forwards the
 * source's signals with the same shift. ScrollingHeader puts that proxy between the view and its
 * model and gives row 0 a delegate as tall as the header. It then moves the header widget onto row
 * 0 on scrolling, resizing and resets.
 */
#include "app/ui/widgets/list_header.h"

#include <QEvent>
#include <QListView>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTimer>

#include <algorithm>
#include <functional>

namespace kestrava {

// --- model ---

void HeaderRowModel::setSourceModel(QAbstractItemModel* source) {
    // The whole switch is one reset. The old source is disconnected first, so its later signals no
    // longer reach this proxy.
    beginResetModel();
    if (QAbstractItemModel* old = sourceModel()) disconnect(old, nullptr, this, nullptr);
    QAbstractProxyModel::setSourceModel(source);
    if (source) {
        connect(source, &QAbstractItemModel::modelAboutToBeReset, this,
                &HeaderRowModel::beginResetModel);
        connect(source, &QAbstractItemModel::modelReset, this, &HeaderRowModel::endResetModel);
        // Our lists only reset; anything that reorders is taken as a reset too.
        connect(source, &QAbstractItemModel::layoutAboutToBeChanged, this,
                &HeaderRowModel::beginResetModel);
        connect(source, &QAbstractItemModel::layoutChanged, this, &HeaderRowModel::endResetModel);
        // Source rows first..last appear one lower here, behind the header row: an insert at
        // source rows 2..3 is announced as rows 3..4.
        connect(source, &QAbstractItemModel::rowsAboutToBeInserted, this,
                [this](const QModelIndex&, int first, int last) {
                    beginInsertRows({}, first + 1, last + 1);
                });
        connect(source, &QAbstractItemModel::rowsInserted, this, &HeaderRowModel::endInsertRows);
        connect(source, &QAbstractItemModel::rowsAboutToBeRemoved, this,
                [this](const QModelIndex&, int first, int last) {
                    beginRemoveRows({}, first + 1, last + 1);
                });
        connect(source, &QAbstractItemModel::rowsRemoved, this, &HeaderRowModel::endRemoveRows);
        connect(source, &QAbstractItemModel::dataChanged, this,
                [this](const QModelIndex& from, const QModelIndex& to, const QList<int>& roles) {
                    emit dataChanged(mapFromSource(from), mapFromSource(to), roles);
                });
    }
    endResetModel();
}

QModelIndex HeaderRowModel::index(int row, int column, const QModelIndex& parent) const {
    if (parent.isValid() || row < 0 || row >= rowCount() || column < 0 || column >= columnCount())
        return {};
    return createIndex(row, column);
}

int HeaderRowModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid()) return 0;
    return 1 + (sourceModel() ? sourceModel()->rowCount() : 0);
}

int HeaderRowModel::columnCount(const QModelIndex& parent) const {
    if (parent.isValid()) return 0;
    return sourceModel() ? std::max(1, sourceModel()->columnCount()) : 1;
}

QModelIndex HeaderRowModel::mapToSource(const QModelIndex& proxyIndex) const {
    // Row 0 maps to nothing, so data gives an empty variant and flags gives none for it, and it
    // cannot be selected.
    if (!proxyIndex.isValid() || proxyIndex.row() == 0 || !sourceModel()) return {};
    return sourceModel()->index(proxyIndex.row() - 1, proxyIndex.column());
}

QModelIndex HeaderRowModel::mapFromSource(const QModelIndex& sourceIndex) const {
    if (!sourceIndex.isValid()) return {};
    return index(sourceIndex.row() + 1, sourceIndex.column());
}

QVariant HeaderRowModel::data(const QModelIndex& index, int role) const {
    const QModelIndex source = mapToSource(index);
    return source.isValid() ? source.data(role) : QVariant();
}

Qt::ItemFlags HeaderRowModel::flags(const QModelIndex& index) const {
    const QModelIndex source = mapToSource(index);
    return source.isValid() ? sourceModel()->flags(source) : Qt::ItemFlags();
}

QModelIndex throughHeader(const QModelIndex& index) {
    if (const auto* rows = qobject_cast<const HeaderRowModel*>(index.model()))
        return rows->mapToSource(index);
    return index;
}

// --- the header row in the view ---

namespace {

// Row 0: as tall as the header wants at the list's width; the header widget draws it.
class HeaderSpacer : public QStyledItemDelegate {
  public:
    HeaderSpacer(std::function<int()> height, QObject* parent)
        : QStyledItemDelegate(parent), height_(std::move(height)) {}
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
        // Zero width with the header's current height. paint draws nothing, so the header widget
        // laid over the row is its only content.
        return QSize(0, height_());
    }
    void paint(QPainter*, const QStyleOptionViewItem&, const QModelIndex&) const override {}

  private:
    std::function<int()> height_;
};

}  // namespace

ScrollingHeader::ScrollingHeader(QListView* view, QWidget* header)
    : QObject(view), view_(view), header_(header), rows_(new HeaderRowModel(this)) {
    // The view's model is read once here, so the view must have it before this object is made.
    rows_->setSourceModel(view->model());
    view->setModel(rows_);
    // The header row is taller than the others.
    view->setUniformItemSizes(false);
    // Only row 0 gets this delegate. The other rows keep the view's own delegate, which now
    // receives HeaderRowModel indexes.
    view->setItemDelegateForRow(0, new HeaderSpacer([this] { return headerHeight(); }, this));
    // As a child of the viewport, the header is clipped to it and placed in its coordinates, like
    // the rows.
    header->setParent(view->viewport());
    header->show();
    header->installEventFilter(this);
    view->viewport()->installEventFilter(this);
    connect(view->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { place(); });
    connect(rows_, &QAbstractItemModel::modelReset, this,
            [this] { QTimer::singleShot(0, this, [this] { place(); }); });
    relayout();
}

int ScrollingHeader::sourceRow(const QModelIndex& viewIndex) const {
    if (viewIndex.model() != rows_) return -1;
    const QModelIndex source = rows_->mapToSource(viewIndex);
    return source.isValid() ? source.row() : -1;
}

QModelIndex ScrollingHeader::viewIndex(int sourceRow) const {
    // Source row 0 is view row 1. sourceRow -1 gives the header row, and rows past the end give an
    // invalid index.
    return rows_->index(sourceRow + 1, 0);
}

int ScrollingHeader::headerHeight() const {
    if (!header_) return 0;
    const int width = view_->viewport()->width();
    // Uses the height for the viewport's width when the header supports that, else its size hint,
    // and never goes below its minimum size hint. It is 0 once the header is gone.
    int h = header_->hasHeightForWidth() ? header_->heightForWidth(width) : -1;
    if (h < 0) h = header_->sizeHint().height();
    return std::max(h, header_->minimumSizeHint().height());
}

void ScrollingHeader::relayout() {
    const int height = headerHeight();
    const int width = view_->viewport()->width();
    // The view asks the delegate for row 0's height only while laying out items, so the items are
    // laid out again whenever that height or the width changes. The -1 starting values force the
    // first layout.
    if (height != laidOutHeight_ || width != laidOutWidth_) {
        laidOutHeight_ = height;
        laidOutWidth_ = width;
        view_->doItemsLayout();
    }
    place();
}

void ScrollingHeader::place() {
    if (!header_) return;
    const QRect row = view_->visualRect(rows_->index(0, 0));
    // When row 0 has no rectangle, the top comes from the scroll bar's value instead. The height
    // is the one last laid out, so the widget matches the room the view has made.
    const int top = row.isValid() ? row.top() : -view_->verticalScrollBar()->value();
    header_->setGeometry(0, top, view_->viewport()->width(), laidOutHeight_);
}

bool ScrollingHeader::eventFilter(QObject* watched, QEvent* event) {
    if (watched == header_ && event->type() == QEvent::LayoutRequest) {
        relayout();
    } else if (watched == view_->viewport() && event->type() == QEvent::Resize) {
        relayout();
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace kestrava
