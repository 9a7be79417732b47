#pragma once

#include <QColor>
#include <QIcon>
#include <QLayout>
#include <QList>
#include <QPushButton>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <utility>

class QFrame;
class QLabel;
class QLineEdit;

namespace kestrava {

using Gradient = std::pair<QColor, QColor>;

// A row of segments of which exactly one is selected; the selected one is filled with its own
// gradient and white text, the others are transparent with muted text. Each segment is a real
// button, so it takes keyboard focus and is named for assistive tools by its label.
class SegmentSwitch : public QWidget {
    Q_OBJECT
public:
    SegmentSwitch(const QStringList& labels, const QList<Gradient>& gradients,
                  QWidget* parent = nullptr);
    int currentIndex() const { return current_; }
    void setCurrentIndex(int index);  // emits currentChanged when it changes
    QPushButton* segment(int index) const { return buttons_.value(index); }

signals:
    void currentChanged(int index);
    // Every tap on a segment, including the selected one.
    void activated(int index);

private:
    void restyle();
    QList<QPushButton*> buttons_;
    QList<Gradient> gradients_;
    int current_ = 0;
};

// A tappable name chip: outlined when off, filled with the gradient when selected.
class ChipButton : public QPushButton {
    Q_OBJECT
public:
    ChipButton(const QString& label, Gradient selected, QWidget* parent = nullptr);
};

// A small indeterminate progress ring; it animates only while visible.
class Spinner : public QWidget {
    Q_OBJECT
public:
    explicit Spinner(int diameter, QColor color, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    int diameter_;
    QColor color_;
    int angle_ = 0;
    QTimer timer_;
};

// Lays its items out left to right, wrapping into rows; each row is centred.
class FlowLayout : public QLayout {
public:
    explicit FlowLayout(QWidget* parent = nullptr, int spacing = 8);
    ~FlowLayout() override;
    void addItem(QLayoutItem* item) override;
    int count() const override { return static_cast<int>(items_.size()); }
    QLayoutItem* itemAt(int index) const override { return items_.value(index); }
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    void setGeometry(const QRect& rect) override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;

private:
    int doLayout(const QRect& rect, bool apply) const;
    QList<QLayoutItem*> items_;
};

// The round badge with the application's logo.
QLabel* makeLogoBadge(int diameter, QWidget* parent = nullptr);
// The maker's mark, `height` pixels tall; the sign-in and till footers use the same size.
inline constexpr int kMakerMarkHeight = 16;
QLabel* makeMakerMark(int height, QWidget* parent = nullptr);
// A screen's title bar: the title on the left, `trailing` widgets on the right.
QFrame* makeTitleBar(const QString& title, QWidget* parent = nullptr,
                     const QList<QWidget*>& trailing = {});
// A label in one of the theme's text roles ("muted", "caption", "error", "cardHeading",
// "screenTitle").
QLabel* makeLabel(const QString& text, const char* role, QWidget* parent = nullptr);

// Makes a dialog (or any window) at least as tall as its content needs at its current width,
// e.g. after an error line appeared under a wrapped text. It never shrinks.
void growToFit(QWidget* window);

// The drawn icons of the tab bars and small marks.
enum class IconKind { PosTerminal, StockBox, CurrencyExchange, LongReceipt, AnalyticsChart, Info, Bolt, Search, History };
QIcon drawnIcon(IconKind kind, const QColor& normal, const QColor& selected);

// A search box over a list: "Search <what>…" as placeholder and accessible name "Search <what>",
// a clear button and the search mark on the left.
QLineEdit* makeSearchField(const QString& objectName, const QString& what, QWidget* parent);

}  // namespace kestrava
