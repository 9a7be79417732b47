#pragma once

#include "app/models/cart_item.h"

#include <QList>
#include <QScrollArea>

#include <cstdint>
#include <optional>

class QVBoxLayout;

namespace kestrava {

// The cart panel above the total: one row per cart line (name, minus, quantity, plus, line
// amount, remove). At most 190 px high; it scrolls inside beyond that.
class PosCartStrip : public QScrollArea {
    Q_OBJECT
public:
    static constexpr int kMaxHeight = 190;
    explicit PosCartStrip(QWidget* parent = nullptr);
    void setCart(const QList<CartItem>& cart, std::optional<std::int64_t> flashProductId);

signals:
    void incrementRequested(int index);
    void decrementRequested(int index);
    void removeRequested(int index);

private:
    QWidget* body_;
    QVBoxLayout* rows_;
};

}  // namespace kestrava
