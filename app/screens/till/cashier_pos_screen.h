#pragma once

#include "app/models/cart_item.h"
#include "app/models/product.h"
#include "app/services/printing/receipt_service.h"
#include "app/ui/screen.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <optional>

class QBoxLayout;
class QFrame;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace kestrava {

class PosCartStrip;
class PosProductListView;
class PosProductModel;
class PosSideMenu;
enum class PosMenuAction;
struct ImportResult;

struct VoidAnomaly {
    QString cashierName;
    int voidCount = 0;
    double voidTotalUsd = 0.0;
};

// The sales screen: catalogue with search, cart limited by stock, currency chips, alerts,
// checkout and the side menu. First tab of both homes.
class CashierPosScreen : public Screen {
    Q_OBJECT
public:
    static constexpr int kFlashMs = 900;
    // From this width on, the order sits beside the catalogue instead of under it: on every
    // laptop and touch panel a till runs on, so "Complete Sale" and the list both stay in view.
    static constexpr int kTwoColumnWidth = 720;
    // The order column's width: 42 % of the screen, within these bounds.
    static constexpr int kOrderPanelMinWidth = 320;
    static constexpr int kOrderPanelWidth = 440;

    CashierPosScreen(std::int64_t userId, bool isAdmin, QWidget* parent = nullptr);
    ~CashierPosScreen() override;

    void loadData() override;

    // Cart.
    void addToCart(const Product& product);
    void incrementCartItem(int index);
    void decrementCartItem(int index);
    void removeFromCart(int index);
    void flash(std::int64_t productId);
    void scanBarcodeToCart();
    // Enter in the search box: the product whose barcode is exactly the text (the box is then
    // cleared), else the only product the search shows.
    void addFromSearch();
    void setActiveCurrency(const QString& currency);

    // Checkout: the whole flow behind "Complete Sale". A second call while one runs does nothing.
    void checkout();
    bool checkoutRunning() const { return checkoutRunning_; }

    // The sales history over the till; the till reloads when it closes.
    void openSalesHistory();

    // Side menu.
    void openSideMenu();
    void importStockPatch();
    void importAck();
    void exportSales();
    void resetSyncPassphrase();
    void handleLogout();
    void showImportResult(const ImportResult& result);

    // State, as the screen shows it.
    std::int64_t userId() const { return userId_; }
    bool isAdmin() const { return isAdmin_; }
    bool isLoading() const { return loading_; }
    const QList<Product>& products() const { return products_; }
    QList<Product> filteredProducts() const;
    const QList<CartItem>& cart() const { return cart_; }
    const QString& activeCurrency() const { return activeCurrency_; }
    const QMap<QString, double>& rates() const { return rates_; }
    const QString& cashierName() const { return cashierName_; }
    const BusinessSettings& businessSettings() const { return businessSettings_; }
    int lowStockCount() const { return lowStockCount_; }
    int expiringCount() const { return expiringCount_; }
    std::optional<int> daysSinceSync() const { return daysSinceSync_; }
    int overdueCount() const { return overdueCount_; }
    double overdueTotalUsd() const { return overdueTotalUsd_; }
    const QList<VoidAnomaly>& anomalies() const { return anomalies_; }
    std::optional<std::int64_t> flashProductId() const { return flashProductId_; }
    double cartTotalUsd() const;
    double cartTotalInActiveCurrency() const;
    QString currencySymbol() const;
    // The alert rows' texts, in order (empty when the box is hidden).
    QStringList alertTexts() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // The platform's clock (a fixed one in tests). The screen's parts live in
    // cashier_pos_screen.cpp (building, cart), cashier_pos_menu.cpp (side menu, sync, sign-out)
    // and cashier_pos_checkout.cpp (payment and receipt).
    static std::int64_t nowMs();
    void buildUi();
    void onMenuAction(PosMenuAction action);
    void refreshProducts();
    void refreshCart();
    void refreshAlerts();
    void refreshCurrency();
    void offerReceipt(const ReceiptInputs& inputs, const QString& receiptText);
    void printReceipt(const ReceiptInputs& inputs);
    void shareReceipt(const ReceiptInputs& inputs);

    const std::int64_t userId_;
    const bool isAdmin_;
    bool loading_ = true;
    bool checkoutRunning_ = false;
    QList<Product> products_;
    QMap<QString, double> rates_;
    QList<CartItem> cart_;
    QString activeCurrency_;
    BusinessSettings businessSettings_;
    QString cashierName_;
    QString searchQuery_;
    int lowStockCount_ = 0;
    int expiringCount_ = 0;
    std::optional<int> daysSinceSync_;
    int overdueCount_ = 0;
    double overdueTotalUsd_ = 0.0;
    QList<VoidAnomaly> anomalies_;
    std::optional<std::int64_t> flashProductId_;
    QTimer flashTimer_;

    QStackedWidget* body_ = nullptr;
    QBoxLayout* columns_ = nullptr;
    QWidget* orderPanel_ = nullptr;
    QFrame* alertBox_ = nullptr;
    QVBoxLayout* alertRows_ = nullptr;
    QList<QPushButton*> chips_;
    QLineEdit* search_ = nullptr;
    PosProductListView* productList_ = nullptr;
    PosProductModel* productModel_ = nullptr;
    QLabel* emptyLabel_ = nullptr;
    PosCartStrip* cartStrip_ = nullptr;
    QLabel* totalLabel_ = nullptr;
    QPushButton* completeSale_ = nullptr;
    PosSideMenu* sideMenu_ = nullptr;
};

}  // namespace kestrava
