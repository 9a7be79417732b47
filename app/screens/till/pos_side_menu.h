#pragma once

#include <QWidget>

class QFrame;
class QIcon;
class QVBoxLayout;

namespace kestrava {

enum class PosMenuAction {
    ImportStockPatch,
    ExportSales,
    ImportAck,
    ResetSyncPassphrase,
    MoneyAtAGlance,
    CreditBook,
    Suppliers,
    BusinessSettings,
    SalesReports,
    SalesHistoryPdf,
    About,
    LogOut,
    Cashup,
    OpenDrawer,
    CashInOut,
};

// The point-of-sale side menu: a drawer over the left of the screen with a dimmed backdrop.
// Each entry closes the drawer, then reports its action. The entries depend on the role.
class PosSideMenu : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 300;
    PosSideMenu(bool isAdmin, QWidget* parent);
    void open();
    void close();
    bool isOpen() const { return isVisible(); }
    // Visible texts top to bottom: section labels and entries (for checks and tests).
    QStringList entryTexts() const;

signals:
    void activated(kestrava::PosMenuAction action);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void addSection(const QString& label);
    void addEntry(const QString& text, const QString& glyph, PosMenuAction action,
                  const QColor& colour);
    void addEntry(const QString& text, const QIcon& icon, PosMenuAction action,
                  const QColor& colour);
    void place();

    QFrame* panel_;
    QVBoxLayout* entries_;
};

}  // namespace kestrava
