/*
 * Supplies the painted product lists. ProductRowsModel wraps a ProductFilter and resets the model
 * whenever its products or query change. CatalogueModel exposes each shown product through
 * display, accessibility and custom roles, and the two delegates read only those roles to paint
 * one card per row. loadCatalogue fills a CatalogueModel from the database, and setUpCatalogueView
 * attaches the model and a delegate to a list view. Each paint call draws the whole card from the
 * row's role values, so a delegate needs nothing but the model.
 */
#include "app/screens/catalogue/product_list.h"

#include "app/db/database_helper.h"
#include "app/ui/theme/pos_style.h"
#include "app/ui/snackbar.h"
#include "app/utils/ledger/ledger_format.h"
#include "app/utils/catalogue/product_form.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace kestrava {

namespace {

QString cents(double amount) {
    return centsMoney(amount);
}

// The row's card: its fill and border, orange and thicker when the product is low.
QRectF paintCard(QPainter* p, const QStyleOptionViewItem& option, bool low) {
    // The card is inset 2 px left and right and 3 px top and bottom, which leaves a visible gap
    // between adjacent rows.
    const QRectF card = QRectF(option.rect).adjusted(2, 3, -2, -3);
    const bool hovered = option.state & QStyle::State_MouseOver;
    const bool focused = option.state & QStyle::State_HasFocus;
    const double width = low ? 2.0 : 1.0;
    QColor border = low ? pos::kOrange : pos::kBorder;
    // A low product keeps its orange border even when focused; only a normal row shows the accent
    // border.
    if (focused && !low) border = pos::kAccent;
    p->setPen(QPen(border, width));
    p->setBrush(hovered ? pos::blend(pos::kCard, pos::kAccent, 0.06) : pos::kCard);
    // The outline is drawn half a pen width inside the card, so the 1 or 2 px stroke stays within
    // it; a 2 px pen insets the path 1 px on each side. The returned rect is the card without that
    // inset, and callers inset it again for their content.
    p->drawRoundedRect(card.adjusted(width / 2, width / 2, -width / 2, -width / 2), 10, 10);
    return card;
}

// A small warning triangle with "!".
void paintWarning(QPainter* p, const QRectF& box) {
    // The apex is at the top centre and the base runs along the box's bottom edge.
    QPainterPath tri;
    tri.moveTo(box.center().x(), box.top());
    tri.lineTo(box.right(), box.bottom());
    tri.lineTo(box.left(), box.bottom());
    tri.closeSubpath();
    p->setPen(Qt::NoPen);
    p->setBrush(pos::kOrange);
    p->drawPath(tri);
    // The "!" is drawn in the background colour over the orange fill: a stroke from 38% to 66% of
    // the height and a dot at 82%. For a 12 px box that is a stroke from 4.56 to 7.92 px below the
    // top and a dot at 9.84 px.
    p->setPen(QPen(pos::kBackground, 1.6, Qt::SolidLine, Qt::RoundCap));
    const double x = box.center().x();
    p->drawLine(QPointF(x, box.top() + box.height() * 0.38),
                QPointF(x, box.top() + box.height() * 0.66));
    p->drawPoint(QPointF(x, box.top() + box.height() * 0.82));
}

}  // namespace

ProductRowsModel::ProductRowsModel(QObject* parent) : QAbstractListModel(parent) {}

// The whole model is reset because new products can change both the set and the count of shown
// rows.
void ProductRowsModel::setProducts(QList<Product> products) {
    beginResetModel();
    filter_.setProducts(std::move(products));
    endResetModel();
}

void ProductRowsModel::applyQuery(const QString& query) {
    // An unchanged query skips the reset, so repeated calls with the same text do not rebuild the
    // view's rows.
    if (query == filter_.query()) return;
    beginResetModel();
    filter_.setQuery(query);
    endResetModel();
}

int ProductRowsModel::rowCount(const QModelIndex& parent) const {
    // A flat list: only the root has rows, one per product that passes the current query.
    return parent.isValid() ? 0 : filter_.shownCount();
}

FixedRowDelegate::FixedRowDelegate(int rowHeight, QObject* parent)
    : QStyledItemDelegate(parent), rowHeight_(rowHeight) {}

QSize FixedRowDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
    return QSize(0, rowHeight_);
}

CatalogueModel::CatalogueModel(QObject* parent) : ProductRowsModel(parent) {}

void CatalogueModel::setSearch(const QString& text) {
    // Normalises the text before comparing it, so "  Milk " and "milk" are the same query and the
    // second call changes nothing.
    applyQuery(text.trimmed().toLower());
}

QVariant CatalogueModel::data(const QModelIndex& index, int role) const {
    // The bounds check keeps an index taken before a reset from reading past the shown products.
    if (!index.isValid() || index.row() >= filter_.shownCount()) return {};
    const Product& p = filter_.shownAt(index.row());
    switch (role) {
        case Qt::DisplayRole:
            return p.name;
        case Qt::AccessibleTextRole: {
            // Screen readers get in one string what the card shows across several lines: name,
            // quantity and price, then the low-stock mark and the expiry date when they apply.
            QString text = p.name + QStringLiteral(", Qty ") + QString::number(p.qtyStock) +
                           QStringLiteral(", $") + cents(p.retailPriceUsd);
            if (isLowStock(p)) text += QStringLiteral(", Low stock");
            if (p.expiryDate) text += QStringLiteral(", Expires ") + ledgerDate(*p.expiryDate);
            return text;
        }
        case QtyRole:
            // Returned as a 64-bit integer, so the delegates' toLongLong reads the full quantity.
            return QVariant::fromValue<qlonglong>(p.qtyStock);
        case PriceRole:
            return p.retailPriceUsd;
        case LowStockRole:
            return isLowStock(p);
        case ExpiryTextRole:
            return p.expiryDate ? ledgerDate(*p.expiryDate) : QString();
        case CatalogueIndexRole:
            return filter_.catalogueIndex(index.row());
        default:
            return {};
    }
}

// --- the administrator's rows ---

void AdminProductDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const {
    // The delegate reads everything through roles, so it can paint rows from any model that
    // supplies them.
    const bool low = index.data(CatalogueModel::LowStockRole).toBool();
    const QString name = index.data(Qt::DisplayRole).toString();
    const qlonglong qty = index.data(CatalogueModel::QtyRole).toLongLong();
    const QString expiry = index.data(CatalogueModel::ExpiryTextRole).toString();
    const double price = index.data(CatalogueModel::PriceRole).toDouble();

    // save and restore keep the pen, brush, font and antialiasing set below from reaching the
    // view's other painting.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRectF card = paintCard(painter, option, low);
    const QRectF inner = card.adjusted(16, 8, -14, -8);

    // Right: price and chevron.
    const QRectF chevron(inner.right() - 10, inner.center().y() - 6, 7, 12);
    // The layout runs from right to left: the 7 by 12 px chevron ends 3 px inside the inner edge,
    // the price ends 14 px left of it, and the text column stops 16 px short of the price.
    painter->setPen(QPen(pos::kMutedText, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter->drawPolyline(QPolygonF(
        {chevron.topLeft(), QPointF(chevron.right(), chevron.center().y()), chevron.bottomLeft()}));
    QFont priceFont = option.font;
    priceFont.setPixelSize(16);
    priceFont.setBold(true);
    const QString priceText = QStringLiteral("$") + cents(price);
    // The price is measured first because its width decides where the text column ends; a longer
    // price leaves less room for the name.
    const double priceWidth = QFontMetricsF(priceFont).horizontalAdvance(priceText);
    const double priceLeft = chevron.left() - 14 - priceWidth;
    painter->setFont(priceFont);
    painter->setPen(pos::kText);
    painter->drawText(QRectF(priceLeft, inner.top(), priceWidth + 1, inner.height()),
                      Qt::AlignVCenter | Qt::AlignRight, priceText);

    // Left: two or three lines, centred as a block.
    const double textWidth = priceLeft - 16 - inner.left();
    QFont nameFont = option.font;
    nameFont.setPixelSize(15);
    nameFont.setBold(true);
    QFont qtyFont = option.font;
    qtyFont.setPixelSize(13);
    qtyFont.setBold(low);
    QFont dateFont = option.font;
    dateFont.setPixelSize(12);
    const double nameH = QFontMetricsF(nameFont).height();
    const double qtyH = QFontMetricsF(qtyFont).height();
    // The expiry line takes no height when the product has none, so a two-line block is centred as
    // well as a three-line one.
    const double dateH = expiry.isEmpty() ? 0 : QFontMetricsF(dateFont).height() + 1;
    // Centres the block vertically: with name, quantity and date heights of 18, 16 and 15 px, the
    // block is 18 + 2 + 16 + 15 = 51 px and starts 25.5 px above the centre.
    double y = inner.center().y() - (nameH + 2 + qtyH + dateH) / 2;

    painter->setFont(nameFont);
    painter->setPen(pos::kText);
    // A long name is cut with an ellipsis at the text column's width, so it never runs under the
    // price.
    painter->drawText(QRectF(inner.left(), y, textWidth, nameH), Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetricsF(nameFont).elidedText(name, Qt::ElideRight, textWidth));
    y += nameH + 2;
    painter->setFont(qtyFont);
    const QString qtyText = QStringLiteral("Qty ") + QString::number(qty);
    if (low) {
        // "Qty " muted, the number orange and bold, then the mark.
        QFont plain = qtyFont;
        plain.setBold(false);
        // The lead is measured and drawn with the non-bold font, since qtyFont is bold for a low
        // product and would give a wider lead.
        const double lead = QFontMetricsF(plain).horizontalAdvance(QStringLiteral("Qty "));
        painter->setFont(plain);
        painter->setPen(pos::kMutedText);
        painter->drawText(QRectF(inner.left(), y, lead + 1, qtyH), Qt::AlignLeft | Qt::AlignVCenter,
                          QStringLiteral("Qty "));
        const QString number = QString::number(qty);
        const double numberW = QFontMetricsF(qtyFont).horizontalAdvance(number);
        painter->setFont(qtyFont);
        painter->setPen(pos::kOrange);
        painter->drawText(QRectF(inner.left() + lead, y, numberW + 1, qtyH),
                          Qt::AlignLeft | Qt::AlignVCenter, number);
        // The mark sits 6 px after the number, with its 12 px height centred on the quantity line.
        paintWarning(painter, QRectF(inner.left() + lead + numberW + 6, y + qtyH / 2 - 6, 13, 12));
    } else {
        painter->setPen(pos::kMutedText);
        painter->drawText(QRectF(inner.left(), y, textWidth, qtyH),
                          Qt::AlignLeft | Qt::AlignVCenter, qtyText);
    }
    y += qtyH;
    if (!expiry.isEmpty()) {
        painter->setFont(dateFont);
        painter->setPen(pos::kMutedText);
        painter->drawText(QRectF(inner.left(), y + 1, textWidth, dateH),
                          Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Expires ") + expiry);
    }
    painter->restore();
}

// --- the cashier's rows ---

void StockProductDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const {
    const bool low = index.data(CatalogueModel::LowStockRole).toBool();
    const QString name = index.data(Qt::DisplayRole).toString();
    const qlonglong qty = index.data(CatalogueModel::QtyRole).toLongLong();
    const double price = index.data(CatalogueModel::PriceRole).toDouble();

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    QStyleOptionViewItem plain = option;
    plain.state &= ~(QStyle::State_MouseOver | QStyle::State_HasFocus);  // rows do nothing
    const QRectF card = paintCard(painter, plain, low);
    const QRectF inner = card.adjusted(16, 8, -14, -8);

    QFont badgeFont = option.font;
    badgeFont.setPixelSize(13);
    badgeFont.setBold(true);
    const QString badge = QStringLiteral("Qty ") + QString::number(qty);
    // One width for the usual quantities, so that the prices line up.
    const double badgeW = std::max(QFontMetricsF(badgeFont).horizontalAdvance(badge) + 20, 78.0);
    // A 26 px pill with a 13 px corner radius, so its ends are full half-circles, right-aligned
    // and vertically centred. A "Qty 7" measuring 40 px gives 60 px, so the 78 px minimum applies.
    const QRectF pill(inner.right() - badgeW, inner.center().y() - 13, badgeW, 26);
    // Zero and negative quantities are red; only positive stock is green.
    const QColor tone = qty > 0 ? pos::kGreen : pos::kRed;
    painter->setPen(QPen(tone, 1));
    painter->setBrush(pos::blend(pos::kCard, tone, 0.22));
    painter->drawRoundedRect(pill, 13, 13);
    painter->setFont(badgeFont);
    // The text uses a lighter shade of the border colour over a fill tinted 22% towards it.
    painter->setPen(tone.lighter(135));
    painter->drawText(pill, Qt::AlignCenter, badge);

    QFont priceFont = option.font;
    priceFont.setPixelSize(15);
    priceFont.setBold(true);
    const QString priceText = QStringLiteral("$ ") + cents(price);
    const double priceW = QFontMetricsF(priceFont).horizontalAdvance(priceText);
    // The price ends 14 px left of the pill, and the name column stops 16 px short of the price.
    const double priceLeft = pill.left() - 14 - priceW;
    painter->setFont(priceFont);
    painter->setPen(pos::kText);
    painter->drawText(QRectF(priceLeft, inner.top(), priceW + 1, inner.height()),
                      Qt::AlignVCenter | Qt::AlignRight, priceText);

    QFont nameFont = option.font;
    nameFont.setPixelSize(15);
    nameFont.setBold(true);
    QFont lowFont = option.font;
    lowFont.setPixelSize(12);
    lowFont.setBold(true);
    const double width = priceLeft - 16 - inner.left();
    const double nameH = QFontMetricsF(nameFont).height();
    // lowH includes the 2 px gap above "Low stock"; that is why its rect is lowH - 2 tall and
    // starts nameH + 2 below y.
    const double lowH = low ? QFontMetricsF(lowFont).height() + 2 : 0;
    // Without the low line only the name is centred; with it, the two lines are centred together.
    const double y = inner.center().y() - (nameH + lowH) / 2;
    painter->setFont(nameFont);
    painter->setPen(pos::kText);
    painter->drawText(QRectF(inner.left(), y, width, nameH), Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetricsF(nameFont).elidedText(name, Qt::ElideRight, width));
    if (low) {
        painter->setFont(lowFont);
        painter->setPen(pos::kOrange);
        painter->drawText(QRectF(inner.left(), y + nameH + 2, width, lowH - 2),
                          Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Low stock"));
    }
    painter->restore();
}

bool loadCatalogue(CatalogueModel& model, QWidget* anchor) {
    QList<Product> products;
    try {
        // Reads into a local list first, so a failure leaves the model showing its current
        // products.
        products = DatabaseHelper::instance().getProducts();
    } catch (const std::exception&) {
        showSnack(anchor, QStringLiteral("Could not load the products"), SnackKind::Error);
        return false;
    }
    model.setProducts(std::move(products));
    return true;
}

void setUpCatalogueView(QListView* view, CatalogueModel* model, QStyledItemDelegate* delegate) {
    view->setModel(model);
    // The view does not take ownership of the delegate, so its own parent must keep it alive.
    view->setItemDelegate(delegate);
    // Uniform sizes let the view use one row's size for every row; this holds for the
    // FixedRowDelegate subclasses here, whose height never depends on the row.
    view->setUniformItemSizes(true);
    // Per-pixel scrolling keeps the 66 and 80 px rows from jumping a whole card per step.
    view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setSelectionMode(QAbstractItemView::NoSelection);
    view->setStyleSheet(QStringLiteral("QListView { background: transparent; border: none; }"));
}

}  // namespace kestrava
