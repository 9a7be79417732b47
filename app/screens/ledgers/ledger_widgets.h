#pragma once

#include <QColor>
#include <QFrame>
#include <QIcon>
#include <QPushButton>
#include <QString>

#include <cstdint>
#include <functional>

class QLabel;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace kestrava {

class LedgerListView;
class Screen;

// The minus sign of ledger amounts on screen.
inline const QString kLedgerMinus = QStringLiteral("\u2212");

enum class LedgerIconKind { Bin, Share, Edit, PersonAdd, BusinessAdd, Plus, Phone };
QIcon ledgerIcon(LedgerIconKind kind, const QColor& colour);

// `usd` of an amount as shown: rounded to cents first, so never "$-0.00".
QString usdCents(double amount);
// "$12.50" for US dollars, else "ZAR 185.00  ($10.00)": the amount as it was paid, then dollars.
QString entryAmountText(double amountUsd, const QString& currency, double rate);
// "−$30.00" below zero (by cents), else "$30.00".
QString signedUsdText(double amount);

// A summary card: a small heading, a large figure and a line under it; more can go below.
class LedgerCard : public QFrame {
    Q_OBJECT
  public:
    LedgerCard(const QString& heading, QWidget* parent = nullptr);
    void setHeading(const QString& text);
    void setFigure(const QString& text, const QColor& colour);
    void setLine(const QString& text, const QColor& colour);  // empty text hides the line
    void setAlert(bool alert);                                // a red border
    QLabel* heading() const { return heading_; }
    QLabel* figure() const { return figure_; }
    QLabel* line() const { return line_; }
    QVBoxLayout* body() const { return body_; }

  private:
    void restyle();
    QLabel* heading_;
    QLabel* figure_;
    QLabel* line_;
    QVBoxLayout* body_;
    bool alert_ = false;
};

// The round add button floating over the bottom-right corner of its parent.
class FloatingButton : public QPushButton {
    Q_OBJECT
  public:
    FloatingButton(const QIcon& icon, const QString& name, QWidget* parent);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void place();
};

// An icon button for a screen's title bar, named for tests and assistive tools.
QToolButton* titleBarButton(LedgerIconKind kind, const QString& name, QWidget* parent);
// A section heading such as "HISTORY".
QLabel* sectionHeading(const QString& text, QWidget* parent);

// A thin line in the border colour between the parts of a card.
QFrame* dividerLine(QWidget* parent);

// A ledger list (page 0 of `stack`, named `listName`) and the muted text shown instead while it
// is empty (page 1, named `emptyName`).
struct LedgerListStack {
    QStackedWidget* stack = nullptr;
    LedgerListView* list = nullptr;
    QLabel* empty = nullptr;
};
LedgerListStack makeLedgerListStack(QWidget* parent, const QString& listName,
                                    const QString& emptyName, const QString& emptyText);
// The same around a list made already; the stack takes its place in `list`'s parent.
LedgerListStack makeLedgerListStack(LedgerListView* list, const QString& emptyName,
                                    const QString& emptyText);

// An account's history column: "HISTORY" over its entries, or "Nothing recorded yet." while it
// has none.
struct LedgerHistoryColumn {
    QVBoxLayout* layout = nullptr;
    QStackedWidget* stack = nullptr;
    LedgerListView* list = nullptr;
};
LedgerHistoryColumn makeLedgerHistoryColumn(QWidget* page);

// "Cancel" and a confirming button; true when confirmed. `danger` paints the button red.
bool confirmDialog(QWidget* parent, const QString& title, const QString& text,
                   const QString& confirmLabel, bool danger);
// A message with a single "OK".
void noticeDialog(QWidget* parent, const QString& title, const QString& text);

// Runs a store write; a failure becomes `failure` in red and false.
bool tryStore(QWidget* anchor, const QString& failure, const std::function<void()>& write);

// Pushes `child` over `from`; `from` reloads once the child is closed.
void openChildScreen(Screen* from, QWidget* child);

// Once, right after `screen` is first shown: the single-device notice; the screen closes itself
// when it is not accepted.
void askSingleDeviceAfterFirstShow(QWidget* screen);

}  // namespace kestrava
