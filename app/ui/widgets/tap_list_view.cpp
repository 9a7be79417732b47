/*
 * Turns left-button presses and releases on one row, and Enter or Space on the current row, into
 * rowTapped signals. A press stores its index, and the release taps only if it lands on that same
 * index. Both paths go through rowOf and tap, which a subclass may override.
 */
#include "app/ui/widgets/tap_list_view.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace kestrava {

TapListView::TapListView(Keys keys, QWidget* parent) : QListView(parent), keys_(keys) {}

int TapListView::rowOf(const QModelIndex& index) const {
    return index.isValid() ? index.row() : -1;
}

void TapListView::tap(int row, const QModelIndex&, std::optional<QPoint>) {
    emit rowTapped(row);
}

void TapListView::mousePressEvent(QMouseEvent* event) {
    // A persistent index, so a row removed between press and release leaves it invalid and gives
    // no tap.
    pressed_ = event->button() == Qt::LeftButton
                   ? QPersistentModelIndex(indexAt(event->position().toPoint()))
                   : QPersistentModelIndex();
    QListView::mousePressEvent(event);
}

// The second press of a quick pair arrives as a double-click: it is a press like any other.
void TapListView::mouseDoubleClickEvent(QMouseEvent* event) {
    mousePressEvent(event);
}

void TapListView::mouseReleaseEvent(QMouseEvent* event) {
    const QPersistentModelIndex pressed = pressed_;
    // Cleared before the base handler runs, so each press taps at most once.
    pressed_ = QPersistentModelIndex();
    QListView::mouseReleaseEvent(event);
    const QPoint at = event->position().toPoint();
    if (event->button() != Qt::LeftButton || !pressed.isValid() || indexAt(at) != pressed) return;
    const int row = rowOf(pressed);
    if (row >= 0) tap(row, pressed, at);
}

void TapListView::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    const bool taps =
        key == Qt::Key_Return || key == Qt::Key_Enter || (keys_.space && key == Qt::Key_Space);
    // The keypad flag is masked out, so the keypad's Enter counts as plain.
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    const QModelIndex current = currentIndex();
    const int row = rowOf(current);
    if (taps && (plain || !keys_.plainOnly) && row >= 0) {
        tap(row, current, std::nullopt);
        event->accept();
        return;
    }
    QListView::keyPressEvent(event);
}

}  // namespace kestrava
