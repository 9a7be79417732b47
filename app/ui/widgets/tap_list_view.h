#pragma once

#include <QListView>
#include <QPersistentModelIndex>
#include <QPoint>

#include <optional>

namespace kestrava {

// A list whose rows are tapped as on a touch screen. Every press and release of the left button
// on one row is one tap, however quickly it follows the last (QAbstractItemView takes the second
// press of a quick pair for a double-click and would swallow it); a press dragged off its row is
// none. Enter on the current row is a tap too, and Space where the list asks for it.
class TapListView : public QListView {
    Q_OBJECT
  public:
    struct Keys {
        bool space = false;      // Space taps as Enter does
        bool plainOnly = false;  // only with no modifier held (the keypad's Enter is plain)
    };
    explicit TapListView(Keys keys, QWidget* parent = nullptr);

  signals:
    void rowTapped(int row);

  protected:
    // The row of the list's data a view index stands for; -1 for none.
    virtual int rowOf(const QModelIndex& index) const;
    // A tap on `row` (`index` in the view); `at` is where a pointer let go, in the viewport,
    // and empty for a key. Emits rowTapped.
    virtual void tap(int row, const QModelIndex& index, std::optional<QPoint> at);

    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    Keys keys_;
    QPersistentModelIndex pressed_;
};

}  // namespace kestrava
