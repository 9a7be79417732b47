#pragma once

#include "app/models/cart_item.h"

#include <QList>
#include <QScrollArea>

#include <cstdint>
#include <optional>

class QVBoxLayout;

namespace kestrava {

// The cart panel above the total: one row per cart line (name, minus, quantity, plus, line
// amount, remove), scrolling inside. Beside the catalogue it takes the height the order column
// gives it; under the catalogue (narrow windows) it stays at most kMaxHeight high. The line
// just added or changed is scrolled into view.
class PosCartStrip : public QScrollArea {
    Q_OBJECT
public:
    static constexpr int kMaxHeight = 190;
    explicit PosCartStrip(QWidget* parent = nullptr);
    // The flashed product's line is the one just added or changed: it is brought into view.
    void setCart(const QList<CartItem>& cart, std::optional<std::int64_t> flashProductId);
    // True: as tall as the layout makes it; false: as tall as the lines, up to kMaxHeight.
    void setFillsHeight(bool fills);

signals:
    void incrementRequested(int index);
    void decrementRequested(int index);
    void removeRequested(int index);

private:
    void fitHeight();
    QWidget* body_;
    QVBoxLayout* rows_;
    bool fills_ = true;
    int lines_ = 0;
    bool atEnd_ = true;  // scrolled to the last line (or nothing to scroll)
};

}  // namespace kestrava
