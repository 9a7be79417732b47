/*
 * Shows the till's product catalogue as a list. `PosProductModel` serves the rows the base model's
 * `filter_` shows, adding for each product how many are in the cart (from `cartQty_`, keyed by
 * product id) and whether it is the flashed product. `PosProductDelegate` reads those roles and
 * paints each row as a card, working from the right edge leftward: the price, then an "xN" badge
 * when the product is in the cart, then the name and stock in the width that is left. Cart or
 * flash changes repaint every shown row but report only the two roles they affect.
 */
#include "app/screens/till/pos_product_list.h"

#include "app/services/checkout_service.h"
#include "app/ui/theme/pos_style.h"

#include <QPainter>
#include <QPainterPath>

namespace kestrava {

PosProductModel::PosProductModel(QObject* parent) : ProductRowsModel(parent) {}

// The whole map is replaced on each call, not merged.
void PosProductModel::setCartQuantities(QHash<std::int64_t, std::int64_t> quantities) {
    cartQty_ = std::move(quantities);
    repaintAll();
}

void PosProductModel::setFlash(std::optional<std::int64_t> productId) {
    // Repaints only when the flashed product actually changes.
    if (flashId_ == productId) return;
    flashId_ = productId;
    repaintAll();
}

void PosProductModel::repaintAll() {
    // Skipped when nothing is shown, since the last row would be index -1.
    if (filter_.shownCount() > 0)
        emit dataChanged(index(0), index(filter_.shownCount() - 1),
                         {InCartQtyRole, FlashRole});
}

QList<Product> PosProductModel::visibleProducts() const {
    QList<Product> out;
    out.reserve(filter_.shownCount());
    // The products come out in the order the filter shows them.
    for (int row = 0; row < filter_.shownCount(); ++row) out << filter_.shownAt(row);
    return out;
}

QVariant PosProductModel::data(const QModelIndex& index, int role) const {
    // Rows beyond the shown count, for example after the filter shrank, return an empty value.
    if (!index.isValid() || index.row() >= filter_.shownCount()) return {};
    const Product& p = filter_.shownAt(index.row());
    // A product without an id always counts as none in the cart.
    const std::int64_t inCart = p.id ? cartQty_.value(*p.id, 0) : 0;
    switch (role) {
    case Qt::DisplayRole:
        return p.name;
    case Qt::AccessibleTextRole: {
        // For example a product named "Bread" with 12 in stock and 2 in the cart reads "Bread,
        // Qty: 12, $ " followed by its price and ", in cart x2".
        QString text = p.name + QStringLiteral(", Qty: ") + QString::number(p.qtyStock) +
                       QStringLiteral(", $ ") + centsMoney(p.retailPriceUsd);
        if (inCart > 0) text += QStringLiteral(", in cart x") + QString::number(inCart);
        return text;
    }
    case StockRole:
        return QVariant::fromValue<qlonglong>(p.qtyStock);
    case PriceRole:
        return p.retailPriceUsd;
    case InCartQtyRole:
        return QVariant::fromValue<qlonglong>(inCart);
    case FlashRole:
        // A product lights up only while it is in the cart, so flashing a product with 0 in the
        // cart shows nothing.
        return inCart > 0 && p.id && flashId_ == p.id;
    case CatalogueIndexRole:
        // Maps the shown row back to its position in the full catalogue.
        return filter_.catalogueIndex(index.row());
    default:
        return {};
    }
}

void PosProductDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const {
    const qlonglong inCart = index.data(PosProductModel::InCartQtyRole).toLongLong();
    const bool flash = index.data(PosProductModel::FlashRole).toBool();
    const QString name = index.data(Qt::DisplayRole).toString();
    const qlonglong stock = index.data(PosProductModel::StockRole).toLongLong();
    const double price = index.data(PosProductModel::PriceRole).toDouble();

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRectF card = QRectF(option.rect).adjusted(2, 3, -2, -3);
    const QColor fill = flash ? pos::flashFill() : inCart > 0 ? pos::selectedFill() : pos::kCard;
    const double borderWidth = inCart > 0 ? 2.0 : 1.0;
    painter->setPen(QPen(inCart > 0 ? pos::kAccent : pos::kBorder, borderWidth));
    painter->setBrush(fill);
    // The rectangle is inset by half the pen width so the border (2 px when the product is in the
    // cart) stays inside the card, which itself leaves 2 px side and 3 px vertical gaps between
    // rows.
    painter->drawRoundedRect(card.adjusted(borderWidth / 2, borderWidth / 2, -borderWidth / 2,
                                           -borderWidth / 2),
                             10, 10);

    const QRectF inner = card.adjusted(14, 8, -14, -8);
    double left = inner.left();
    if (inCart > 0) {
        // A 22 px circle with a tick marks products in the cart; the name then starts 32 px
        // further right (22 px plus a 10 px gap).
        const QRectF check(left, inner.center().y() - 11, 22, 22);
        painter->setPen(Qt::NoPen);
        painter->setBrush(pos::kAccent);
        painter->drawEllipse(check);
        QPen tick(pos::kBackground, 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        painter->setPen(tick);
        QPainterPath path;
        path.moveTo(check.left() + 6, check.center().y());
        path.lineTo(check.left() + 10, check.center().y() + 4);
        path.lineTo(check.right() - 5, check.top() + 7);
        painter->setBrush(Qt::NoBrush);
        painter->drawPath(path);
        left += 32;
    }

    QFont priceFont = option.font;
    priceFont.setPixelSize(16);
    priceFont.setBold(true);
    const QString priceText = QStringLiteral("$ ") + centsMoney(price);
    const double priceWidth = QFontMetricsF(priceFont).horizontalAdvance(priceText);
    // The price is measured first and laid against the right edge; the extra 1 px of width avoids
    // clipping from fractional widths.
    double right = inner.right() - priceWidth;
    painter->setFont(priceFont);
    painter->setPen(pos::kText);
    painter->drawText(QRectF(right, inner.top(), priceWidth + 1, inner.height()),
                      Qt::AlignVCenter | Qt::AlignRight, priceText);

    if (inCart > 0) {
        QFont badgeFont = option.font;
        badgeFont.setPixelSize(13);
        badgeFont.setBold(true);
        const QString badge = QStringLiteral("x") + QString::number(inCart);
        const double w = QFontMetricsF(badgeFont).horizontalAdvance(badge) + 16;
        // The badge is as wide as its text plus 16 px and sits 10 px left of the price. The name's
        // right limit then moves to the badge's left edge.
        const QRectF pill(right - 10 - w, inner.center().y() - 12, w, 24);
        painter->setPen(Qt::NoPen);
        painter->setBrush(pos::kAccent);
        painter->drawRoundedRect(pill, 12, 12);
        painter->setFont(badgeFont);
        painter->setPen(pos::kBackground);
        painter->drawText(pill, Qt::AlignCenter, badge);
        right = pill.left();
    }

    QFont nameFont = option.font;
    nameFont.setPixelSize(15);
    nameFont.setBold(true);
    // The name and stock share what is left, minus a 12 px gap. The name is elided into the upper
    // half and the stock goes below it, in red when it is 0 or less.
    const double textWidth = right - 12 - left;
    painter->setFont(nameFont);
    painter->setPen(pos::kText);
    const QRectF nameRect(left, inner.top(), textWidth, inner.height() / 2 + 2);
    painter->drawText(nameRect, Qt::AlignLeft | Qt::AlignBottom,
                      QFontMetricsF(nameFont).elidedText(name, Qt::ElideRight, textWidth));
    QFont qtyFont = option.font;
    qtyFont.setPixelSize(13);
    painter->setFont(qtyFont);
    painter->setPen(stock <= 0 ? pos::kRed : pos::kMutedText);
    painter->drawText(QRectF(left, nameRect.bottom() + 2, textWidth, inner.height() / 2 - 4),
                      Qt::AlignLeft | Qt::AlignTop, QStringLiteral("Qty: ") + QString::number(stock));

    // The row the keyboard is on: Enter or Space adds it.
    if (option.state & QStyle::State_HasFocus) {
        painter->setPen(QPen(AppTheme::secondary(), 2.0, Qt::DashLine));
        painter->setBrush(Qt::NoBrush);
        // The dashed outline is drawn 1 px outside the card so it does not cover the card's own
        // border.
        painter->drawRoundedRect(card.adjusted(-1, -1, 1, 1), 11, 11);
    }
    painter->restore();
}

}  // namespace kestrava
