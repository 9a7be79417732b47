/*
 * Shows ledger rows as a custom-painted list of cards. LedgerRowModel keeps every row plus a
 * vector of visible positions into them, so filtering with showOnly changes which rows show
 * without copying any. LedgerRowDelegate measures and paints each card with title, body, caption,
 * tag, amount and an optional bin icon. LedgerListView wires the two together, can fix its own
 * height to its content, and turns taps and the Delete key into rowTapped or deleteTapped. A view
 * may sit behind a ScrollingHeader, so view indexes go through throughHeader or rowOf before a row
 * is looked up.
 */
#include "app/screens/ledgers/ledger_list.h"

#include "app/screens/ledgers/ledger_widgets.h"
#include "app/ui/widgets/list_header.h"
#include "app/ui/theme/pos_style.h"

#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

namespace kestrava {

namespace {

// Pixel sizes shared by rowHeight, binRect and paint; changing one shifts both the measured height
// and the drawing.
constexpr int kPadV = 11;
constexpr int kPadH = 16;
constexpr int kTitleLine = 21;
constexpr int kLine = 19;
constexpr int kGap = 4;  // between rows
constexpr int kBin = 34;

QFont sized(const QFont& base, int px, bool bold) {
    QFont f(base);
    f.setPixelSize(px);
    f.setBold(bold);
    return f;
}

}  // namespace

// --- model ---

LedgerRowModel::LedgerRowModel(QObject* parent) : QAbstractListModel(parent) {}

// New rows make every row visible again in order. anyDeletable_ is computed over all rows, not
// only the visible ones.
void LedgerRowModel::setRows(QVector<LedgerRow> rows) {
    beginResetModel();
    rows_ = std::move(rows);
    anyDeletable_ = std::any_of(rows_.cbegin(), rows_.cend(),
                                [](const LedgerRow& r) { return r.deletable; });
    visible_.resize(rows_.size());
    for (int i = 0; i < rows_.size(); ++i) visible_[i] = i;
    endResetModel();
}

// The given positions must index into the current rows; rowCount and rowAt go through them.
void LedgerRowModel::showOnly(QVector<int> indexes) {
    beginResetModel();
    visible_ = std::move(indexes);
    endResetModel();
}

int LedgerRowModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(visible_.size());
}

QVariant LedgerRowModel::data(const QModelIndex& index, int role) const {
    // Out-of-range rows yield an empty variant, never a row.
    if (!index.isValid() || index.row() >= visible_.size()) return {};
    const LedgerRow& row = rowAt(index.row());
    switch (role) {
        case Qt::DisplayRole:
            return row.title;
        // Screen readers get the title followed by each non-empty part, separated by commas.
        case Qt::AccessibleTextRole: {
            QStringList parts{row.title};
            for (const QString& part : {row.body, row.caption, row.tag, row.amount})
                if (!part.isEmpty()) parts << part;
            return parts.join(QStringLiteral(", "));
        }
        default:
            return {};
    }
}

// --- delegate ---

int LedgerRowDelegate::rowHeight(const LedgerRow& row) {
    // The base is 11*2 + 21 + 4*2 = 51, and each non-empty body, caption or tag adds 19. A row
    // with body and caption is 89. A title-only row (51) or one with a single extra line (70) is
    // raised to the 62 minimum where needed.
    int h = kPadV * 2 + kTitleLine + kGap * 2;
    for (const QString* line : {&row.body, &row.caption, &row.tag})
        if (!line->isEmpty()) h += kLine;
    return qMax(h, 62);
}

QRect LedgerRowDelegate::binRect(const QRect& rowRect) {
    // The bin square is centred vertically on the card and sits 8px inside its right edge. For a
    // row whose right() is 399, the bin spans x from 357 to 390.
    const QRect card = rowRect.adjusted(0, kGap, 0, -kGap);
    return QRect(card.right() - 8 - kBin, card.center().y() - kBin / 2, kBin, kBin);
}

QSize LedgerRowDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& viewIndex) const {
    const QModelIndex index = throughHeader(viewIndex);
    const auto* model = qobject_cast<const LedgerRowModel*>(index.model());
    // Rows take the list's width; a width of their own would add a horizontal scroll bar.
    return QSize(0, model ? rowHeight(model->rowAt(index.row())) : 62);
}

void LedgerRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& viewIndex) const {
    const QModelIndex index = throughHeader(viewIndex);
    const auto* model = qobject_cast<const LedgerRowModel*>(index.model());
    if (!model) return;
    const LedgerRow& row = model->rowAt(index.row());
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);

    const QRectF card = QRectF(option.rect).adjusted(1, kGap, -1, -kGap);
    const bool hover = option.state & QStyle::State_MouseOver;
    // The accent edge appears only on the row that is both focused and selected. An alert row
    // keeps its red edge regardless.
    const bool focus =
        (option.state & QStyle::State_HasFocus) && (option.state & QStyle::State_Selected);
    const double border = row.alert ? 2.0 : 1.0;
    QColor edge = row.alert ? pos::kRed : focus ? pos::kAccent : pos::kBorder;
    painter->setPen(QPen(edge, border));
    painter->setBrush(hover ? pos::blend(pos::kCard, pos::kText, 0.04) : pos::kCard);
    // The rectangle is inset by half the pen width, so the thicker alert border stays inside the
    // card.
    painter->drawRoundedRect(card.adjusted(border / 2, border / 2, -border / 2, -border / 2), 12,
                             12);

    QRectF inner = card.adjusted(kPadH, kPadV, -kPadH, -kPadV);
    double right = inner.right();
    // When any row is deletable, every row reserves the bin's space so amounts line up; the icon
    // is drawn only on deletable rows.
    if (row.deletable || model->anyDeletable()) {
        const QRect bin = binRect(option.rect);
        if (row.deletable)
            painter->drawPixmap(bin.adjusted(7, 7, -7, -7),
                                ledgerIcon(LedgerIconKind::Bin, pos::kMutedText).pixmap(20, 20));
        right = bin.left() - 6;
    }
    const QFont amountFont = sized(option.font, 16, true);
    if (!row.amount.isEmpty()) {
        // The amount is right-aligned against the reserved edge, and the text column then ends
        // 18px short of it.
        const double w = QFontMetricsF(amountFont).horizontalAdvance(row.amount);
        painter->setFont(amountFont);
        painter->setPen(row.amountColour.isValid() ? row.amountColour : pos::kText);
        painter->drawText(QRectF(right - w - 1, inner.top(), w + 2, inner.height()),
                          Qt::AlignVCenter | Qt::AlignRight, row.amount);
        right -= w + 18;
    }

    // The text column never narrows below 10px, even when a wide amount leaves less room.
    const double width = qMax(10.0, right - inner.left());
    double y = inner.top() + kGap;
    auto line = [&](const QString& text, const QFont& font, const QColor& colour, int height) {
        painter->setFont(font);
        painter->setPen(colour);
        painter->drawText(QRectF(inner.left(), y, width, height), Qt::AlignLeft | Qt::AlignVCenter,
                          QFontMetricsF(font).elidedText(text, Qt::ElideRight, width));
        y += height;
    };
    line(row.title, sized(option.font, 15, true),
         row.titleColour.isValid() ? row.titleColour : pos::kText, kTitleLine);
    if (!row.body.isEmpty()) line(row.body, sized(option.font, 14, false), pos::kText, kLine);
    if (!row.caption.isEmpty())
        line(row.caption, sized(option.font, 13, false),
             row.captionColour.isValid() ? row.captionColour : pos::kMutedText, kLine);
    if (!row.tag.isEmpty()) {
        QFont tagFont = sized(option.font, 11, true);
        tagFont.setLetterSpacing(QFont::AbsoluteSpacing, 1.0);
        // Tags default to red unless the row gives its own colour.
        line(row.tag, tagFont, row.tagColour.isValid() ? row.tagColour : pos::kRed, kLine);
    }
    painter->restore();
}

// --- view ---

LedgerListView::LedgerListView(QWidget* parent)
    : TapListView({}, parent), model_(new LedgerRowModel(this)) {
    setModel(model_);
    setItemDelegate(new LedgerRowDelegate(this));
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setMouseTracking(true);
    setCursor(Qt::PointingHandCursor);
    setStyleSheet(
        QStringLiteral("QListView { background: transparent; border: none; outline: none; }"));
    verticalScrollBar()->setSingleStep(24);
    // A fitted view must change height whenever the rows or the visible set change.
    connect(model_, &QAbstractItemModel::modelReset, this, [this] { refit(); });
}

void LedgerListView::setHeader(QWidget* header) {
    // Once a header is set, every view index is mapped through it to a source row.
    header_ = new ScrollingHeader(this, header);
}

QModelIndex LedgerListView::viewIndex(int row) const {
    return header_ ? header_->viewIndex(row) : model_->index(row, 0);
}

int LedgerListView::rowOf(const QModelIndex& index) const {
    if (!index.isValid()) return -1;
    return header_ ? header_->sourceRow(index) : index.row();
}

void LedgerListView::setFitToContents(bool fit) {
    fit_ = fit;
    setVerticalScrollBarPolicy(fit ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    refit();
}

int LedgerListView::contentHeight() const {
    int h = 0;
    for (int i = 0; i < model_->rowCount(); ++i)
        h += LedgerRowDelegate::rowHeight(model_->rowAt(i));
    // Sums the heights of the visible rows, plus 2px.
    return h + 2;
}

void LedgerListView::refit() {
    // Does nothing unless fit-to-contents is on.
    if (!fit_) return;
    setFixedHeight(contentHeight());
    updateGeometry();
}

QSize LedgerListView::sizeHint() const {
    if (!fit_) return QListView::sizeHint();
    return QSize(QListView::sizeHint().width(), contentHeight());
}

QSize LedgerListView::minimumSizeHint() const {
    if (!fit_) return QListView::minimumSizeHint();
    return QSize(0, contentHeight());
}

// A delete needs a known tap point on a deletable row's bin. A tap with no point, or anywhere
// else, opens the row.
void LedgerListView::tap(int row, const QModelIndex& index, std::optional<QPoint> at) {
    if (at && model_->rowAt(row).deletable &&
        LedgerRowDelegate::binRect(visualRect(index)).contains(*at))
        emit deleteTapped(row);
    else
        emit rowTapped(row);
}

void LedgerListView::keyPressEvent(QKeyEvent* event) {
    const int current = rowOf(currentIndex());
    // Delete on a deletable current row asks for its deletion; any other key goes to the base
    // view.
    if (current >= 0 && event->key() == Qt::Key_Delete && model_->rowAt(current).deletable) {
        emit deleteTapped(current);
        return;
    }
    TapListView::keyPressEvent(event);
}

}  // namespace kestrava
