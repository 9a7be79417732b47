// The till: building the screen, loading the catalogue and the cart.
#include "app/screens/till/cashier_pos_screen.h"

#include "app/db/database_helper.h"
#include "app/models/sale_record.h"
#include "app/platform/platform.h"
#include "app/platform/preferences.h"
#include "app/screens/till/pos_cart_strip.h"
#include "app/screens/till/pos_product_list.h"
#include "app/screens/till/pos_side_menu.h"
#include "app/services/checkout_service.h"
#include "app/ui/dialogs/barcode_input_dialog.h"
#include "app/ui/guard.h"
#include "app/ui/navigation.h"
#include "app/ui/theme/pos_style.h"
#include "app/ui/snackbar.h"
#include "app/ui/widgets/widgets.h"
#include "app/utils/catalogue/barcode_input.h"
#include "app/utils/ledger/ledger_format.h"

#include <QAction>
#include <QDateTime>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>

namespace kestrava {

namespace {

// One day in milliseconds (24 × 3600 × 1000).
constexpr std::int64_t kDayMs = 86'400'000;
// Seven days, 604,800,000 ms. It is used as the look-ahead for the expiry alert.
constexpr std::int64_t kExpiryWindowMs = 7 * kDayMs;

// Returns no value when the platform has no preferences. loadData then shows no sync reminder.
std::optional<std::int64_t> lastSyncTime() {
    if (!platform().preferences) return std::nullopt;
    return Preferences::current().lastSyncAtMs();
}

// The name serves as the object name, the tooltip and the accessible name. The glyph is the
// visible text, and the callers below can leave it empty and set an icon instead.
QToolButton* topBarButton(const QString& glyph, const QString& name, QWidget* parent) {
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(glyph);
    b->setToolTip(name);
    b->setAccessibleName(name);
    b->setFixedSize(40, 40);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(QStringLiteral("QToolButton { border: none; border-radius: 20px; font-size: 20px; "
                                    "color: %1; background: transparent; }"
                                    "QToolButton:hover { background: %2; }")
                         .arg(pos::cssColour(pos::kText), pos::cssColour(pos::kCard)));
    return b;
}

}  // namespace

std::int64_t CashierPosScreen::nowMs() {
    return clockNowMs();
}

// USD starts at rate 1.0 and the other currencies at 0.0, so setActiveCurrency refuses them until
// loadData stores their rates. The single-shot timer clears the highlight on the last product
// added.
CashierPosScreen::CashierPosScreen(std::int64_t userId, bool isAdmin, QWidget* parent)
    : Screen(parent), userId_(userId), isAdmin_(isAdmin),
      rates_{{QString::fromLatin1(kCurrencyUsd), 1.0},
             {QString::fromLatin1(kCurrencyZar), 0.0},
             {QString::fromLatin1(kCurrencyZig), 0.0}},
      activeCurrency_(QString::fromLatin1(kCurrencyUsd)) {
    setObjectName(QStringLiteral("CashierPosScreen"));
    flashTimer_.setSingleShot(true);
    flashTimer_.setInterval(kFlashMs);
    connect(&flashTimer_, &QTimer::timeout, this, [this] {
        flashProductId_.reset();
        productModel_->setFlash(std::nullopt);
        refreshCart();
    });
    buildUi();
    // The first load runs once the screen is in place, unless its owner loaded it already.
    QTimer::singleShot(0, this, [this] {
        if (loading_) loadData();
    });
}

// Stops the flash timer first so its timeout cannot fire during teardown.
CashierPosScreen::~CashierPosScreen() { flashTimer_.stop(); }

// Builds the whole screen once. Page 0 of body_ is the loading spinner and page 1 is the till,
// which loadData switches to.
void CashierPosScreen::buildUi() {
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    // Top bar.
    auto* bar = new QFrame(this);
    bar->setProperty("role", "titleBar");
    auto* barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(8, 6, 8, 6);
    auto* menuButton = topBarButton(QStringLiteral("\u2630"), QStringLiteral("Menu"), bar);
    auto* title = new QLabel(QStringLiteral("Kestrava"), bar);
    title->setStyleSheet(QStringLiteral("font-size: 20px; font-weight: bold;"));
    auto* scan = topBarButton(QStringLiteral("\u25A5"), QStringLiteral("Scan barcode"), bar);
    auto* history = topBarButton(QString(), QStringLiteral("Sales history"), bar);
    history->setIcon(drawnIcon(IconKind::History, pos::kText, pos::kText));
    history->setIconSize(QSize(24, 24));
    barLayout->addWidget(menuButton);
    barLayout->addWidget(title);
    barLayout->addStretch();
    barLayout->addWidget(scan);
    barLayout->addWidget(history);
    root->addWidget(bar);
    connect(menuButton, &QToolButton::clicked, this, &CashierPosScreen::openSideMenu);
    connect(scan, &QToolButton::clicked, this, guarded(this, [this] { scanBarcodeToCart(); }));
    connect(history, &QToolButton::clicked, this, guarded(this, [this] { openSalesHistory(); }));

    body_ = new QStackedWidget(this);
    root->addWidget(body_, 1);

    // While loading: a spinner and nothing else.
    body_->addWidget(pos::makeLoadingPage(body_));

    // Catalogue on the left and the order (cart, total, "Complete Sale") on the right; stacked
    // on narrow windows (see resizeEvent).
    auto* page = new QWidget(body_);
    page->setObjectName(QStringLiteral("posPage"));
    columns_ = new QBoxLayout(QBoxLayout::LeftToRight, page);
    columns_->setContentsMargins(14, 12, 14, 10);
    columns_->setSpacing(14);
    body_->addWidget(page);
    auto* catalogue = new QWidget(page);
    auto* content = new QVBoxLayout(catalogue);
    content->setContentsMargins(0, 0, 0, 0);
    content->setSpacing(10);
    columns_->addWidget(catalogue, 1);
    orderPanel_ = new QWidget(page);
    orderPanel_->setObjectName(QStringLiteral("orderPanel"));
    auto* order = new QVBoxLayout(orderPanel_);
    order->setContentsMargins(0, 0, 0, 0);
    order->setSpacing(10);
    columns_->addWidget(orderPanel_);

    alertBox_ = new QFrame(page);
    alertBox_->setObjectName(QStringLiteral("alertBox"));
    alertBox_->setStyleSheet(QStringLiteral("QFrame#alertBox { background: %1; border: 1px solid %2; "
                                            "border-radius: 12px; }")
                                 .arg(pos::cssColour(pos::blend(pos::kBackground, pos::kOrange, 0.08)),
                                      pos::cssColour(pos::blend(pos::kBackground, pos::kOrange, 0.45))));
    alertRows_ = new QVBoxLayout(alertBox_);
    alertRows_->setContentsMargins(12, 8, 12, 8);
    alertRows_->setSpacing(4);
    alertBox_->hide();
    content->addWidget(alertBox_);

    auto* currencyRow = new QHBoxLayout;
    auto* rateLabel = new QLabel(QStringLiteral("Active Rate:"), page);
    rateLabel->setStyleSheet(QStringLiteral("font-weight: 600; color: %1;").arg(pos::cssColour(pos::kMutedText)));
    currencyRow->addWidget(rateLabel);
    currencyRow->addStretch();
    for (const QString& code : currencyCodes()) {
        auto* chip = new ChipButton(code, {AppTheme::accent(), AppTheme::secondary()}, page);
        chip->setObjectName(QStringLiteral("chip_") + code);
        // Each chip asks setActiveCurrency to switch. A refused switch resets every chip's checked
        // state to the currency still in use.
        connect(chip, &QPushButton::clicked, this, [this, code] { setActiveCurrency(code); });
        chips_ << chip;
        currencyRow->addWidget(chip);
    }
    content->addLayout(currencyRow);

    search_ = makeSearchField(QStringLiteral("productSearch"), QStringLiteral("products"), page);
    search_->setMinimumHeight(38);
    content->addWidget(search_);
    // The query is trimmed and lower-cased once here, so the product filter compares against it
    // directly.
    connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) {
        searchQuery_ = text.trimmed().toLower();
        refreshProducts();
    });
    // A USB scanner types the code and Enter into whatever has focus: here it adds the product.
    connect(search_, &QLineEdit::returnPressed, this, guarded(this, [this] { addFromSearch(); }));

    productModel_ = new PosProductModel(this);
    productList_ = new PosProductListView(page);
    productList_->setObjectName(QStringLiteral("productList"));
    productList_->setModel(productModel_);
    productList_->setItemDelegate(new PosProductDelegate(productList_));
    productList_->setUniformItemSizes(true);
    productList_->setSelectionMode(QAbstractItemView::NoSelection);
    productList_->setFrameShape(QFrame::NoFrame);
    productList_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    productList_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    productList_->setStyleSheet(QStringLiteral("QListView { background: transparent; border: none; }"));
    productList_->setAccessibleName(QStringLiteral("Products"));
    // Every press and every Enter or Space on a row adds one unit.
    connect(productList_, &PosProductListView::rowTapped, this, [this](int row) {
        runGuarded(this, [&] {
            if (row >= 0 && row < productModel_->rowCount()) addToCart(productModel_->productAt(row));
        });
    });
    content->addWidget(productList_, 1);
    emptyLabel_ = new QLabel(page);
    emptyLabel_->setObjectName(QStringLiteral("productsEmpty"));
    emptyLabel_->setAlignment(Qt::AlignCenter);
    emptyLabel_->setStyleSheet(QStringLiteral("color: %1; font-size: 15px;").arg(pos::cssColour(pos::kMutedText)));
    emptyLabel_->hide();
    content->addWidget(emptyLabel_, 1);

    // The cart takes the column's height above the total; with no lines, the total keeps to
    // the bottom.
    cartStrip_ = new PosCartStrip(page);
    cartStrip_->hide();
    order->addWidget(cartStrip_, 1);
    order->addStretch(0);
    // The strip reports a cart index, and each handler ignores indexes outside the cart.
    connect(cartStrip_, &PosCartStrip::incrementRequested, this, &CashierPosScreen::incrementCartItem);
    connect(cartStrip_, &PosCartStrip::decrementRequested, this, &CashierPosScreen::decrementCartItem);
    connect(cartStrip_, &PosCartStrip::removeRequested, this, &CashierPosScreen::removeFromCart);

    // Bottom panel.
    auto* bottom = new QFrame(page);
    bottom->setObjectName(QStringLiteral("bottomPanel"));
    bottom->setStyleSheet(QStringLiteral("QFrame#bottomPanel { background: %1; border: 1px solid %2; "
                                         "border-radius: 14px; }")
                              .arg(pos::cssColour(pos::kCardRaised), pos::cssColour(pos::kBorder)));
    auto* bl = new QVBoxLayout(bottom);
    bl->setContentsMargins(16, 10, 16, 8);
    bl->setSpacing(8);
    auto* totalRow = new QHBoxLayout;
    auto* totalCaption = new QLabel(QStringLiteral("TOTAL PAYABLE"), bottom);
    totalCaption->setStyleSheet(QStringLiteral("color: %1; font-weight: 700; letter-spacing: 1px;")
                                    .arg(pos::cssColour(pos::kMutedText)));
    totalLabel_ = new QLabel(bottom);
    totalLabel_->setObjectName(QStringLiteral("totalLabel"));
    totalLabel_->setAccessibleDescription(QStringLiteral("total"));
    totalLabel_->setStyleSheet(QStringLiteral("font-size: 28px; font-weight: 800;"));
    totalRow->addWidget(totalCaption);
    totalRow->addStretch();
    totalRow->addWidget(totalLabel_);
    bl->addLayout(totalRow);
    completeSale_ = new QPushButton(QStringLiteral("Complete Sale"), bottom);
    completeSale_->setObjectName(QStringLiteral("completeSale"));
    completeSale_->setMinimumHeight(48);
    bl->addWidget(completeSale_);
    connect(completeSale_, &QPushButton::clicked, this, guarded(this, [this] { checkout(); }));
    auto* footer = new QHBoxLayout;
    footer->setSpacing(2);
    auto footerText = [bottom](const QString& t) {
        auto* l = new QLabel(t, bottom);
        l->setStyleSheet(QStringLiteral("color: %1; font-size: 10px; font-weight: 700; letter-spacing: 1.5px;")
                             .arg(pos::cssColour(pos::kMutedText)));
        return l;
    };
    auto* bolt = new QLabel(bottom);
    bolt->setPixmap(drawnIcon(IconKind::Bolt, pos::kAmber, pos::kAmber).pixmap(12, 12));
    footer->addStretch();
    footer->addWidget(footerText(QStringLiteral("POWERED BY ")));
    footer->addWidget(bolt);
    footer->addSpacing(4);
    footer->addWidget(makeMakerMark(kMakerMarkHeight, bottom));  // the same mark as on the sign-in screen
    footer->addStretch();
    bl->addLayout(footer);
    order->addWidget(bottom);

    // "Complete Sale" from the keyboard only where it cannot be hit by accident: F12 anywhere on
    // the till, Enter only while the focus is on the order side. Enter on a product row or in
    // the search box adds a product instead.
    completeSale_->setToolTip(QStringLiteral("Complete Sale (F12)"));
    // A shortcut fires whether or not the button is enabled. The isEnabled check stops F12 from
    // checking out an empty cart or starting a second checkout while one runs.
    auto* f12 = new QShortcut(QKeySequence(Qt::Key_F12), this);
    f12->setContext(Qt::WidgetWithChildrenShortcut);
    connect(f12, &QShortcut::activated, this, guarded(this, [this] {
                if (completeSale_->isEnabled()) checkout();
            }));
    for (auto key : {Qt::Key_Return, Qt::Key_Enter}) {
        // These shortcuts belong to the order panel with a WidgetWithChildrenShortcut context, so
        // Enter checks out only while the focus is inside that panel.
        auto* enter = new QShortcut(QKeySequence(key), orderPanel_);
        enter->setContext(Qt::WidgetWithChildrenShortcut);
        connect(enter, &QShortcut::activated, this, guarded(this, [this] {
                    if (completeSale_->isEnabled()) checkout();
                }));
    }

    sideMenu_ = new PosSideMenu(isAdmin_, this);
    connect(sideMenu_, &PosSideMenu::activated, this,
            [this](PosMenuAction action) { runGuarded(this, [&] { onMenuAction(action); }); });

    // Shows the spinner and draws the empty cart: the total for an empty cart and a disabled
    // Complete Sale.
    body_->setCurrentIndex(0);
    refreshCurrency();
    refreshCart();
}

// The layout switches to two columns at kTwoColumnWidth and wider. The order panel is then fixed
// at 42% of the width, clamped between kOrderPanelMinWidth and kOrderPanelWidth; for example, a
// 1000-pixel window gives 420 before the clamp. Narrow windows stack the panel under the catalogue
// with no width limits.
void CashierPosScreen::resizeEvent(QResizeEvent* event) {
    Screen::resizeEvent(event);
    const bool wide = width() >= kTwoColumnWidth;
    columns_->setDirection(wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    const int orderWidth = qBound(kOrderPanelMinWidth, width() * 42 / 100, kOrderPanelWidth);
    orderPanel_->setMinimumWidth(wide ? orderWidth : 0);
    orderPanel_->setMaximumWidth(wide ? orderWidth : QWIDGETSIZE_MAX);
    // Under the catalogue the cart must leave the products room.
    cartStrip_->setFillsHeight(wide);
}

// --- loading ---

void CashierPosScreen::loadData() {
    // Every read happens inside one try before any member is touched, so a failed read leaves the
    // whole screen as it was. The customer, today's sales and user reads run only for admins.
    QList<Product> products;
    QList<ExchangeRate> rates;
    BusinessSettings settings;
    std::optional<AppUser> user;
    std::optional<std::int64_t> lastSync;
    QList<CustomerSummary> summaries;
    QList<SaleRecord> todays;
    QList<AppUser> users;
    const std::int64_t now = nowMs();
    try {
        DatabaseHelper& store = DatabaseHelper::instance();
        products = store.getProducts();
        rates = store.getRates();
        settings = store.getBusinessSettings();
        user = store.getUserById(userId_);
        lastSync = lastSyncTime();
        if (isAdmin_) {
            summaries = store.getCustomerSummaries();
            todays = store.getSalesBetween(localMidnightMs(localDate(now)), now + 1);
            users = store.getAllUsers();
        }
    } catch (const std::exception&) {
        // The previous values stay shown; an exception must not cross the event loop.
        showSnack(this, QStringLiteral("Could not load the shop's data"), SnackKind::Error);
        return;
    }

    int lowStock = 0;
    int expiring = 0;
    for (const Product& p : products) {
        // A product counts as low when it has a threshold and its stock is at or below it. It
        // counts as expiring when its expiry is before seven days from now, which includes dates
        // already past.
        if (p.lowStockThreshold && p.qtyStock <= *p.lowStockThreshold) ++lowStock;
        if (p.expiryDate && *p.expiryDate < now + kExpiryWindowMs) ++expiring;
    }
    std::optional<int> days;
    if (lastSync) {
        // Integer division drops part-days, and only gaps of two whole days or more raise the
        // reminder. For example, 47 hours gives 1 and no reminder, while 49 hours gives 2.
        const std::int64_t d = (now - *lastSync) / kDayMs;
        if (d >= 2) days = static_cast<int>(d);
    }
    int overdue = 0;
    double overdueTotal = 0.0;
    QList<VoidAnomaly> anomalies;
    if (isAdmin_) {
        for (const CustomerSummary& s : summaries) {
            if (s.isOverdue(now)) {
                ++overdue;
                overdueTotal += s.balance;
            }
        }
        QMap<std::int64_t, QString> names;
        for (const AppUser& u : users)
            if (u.id) names[*u.id] = u.name;
        // The list keeps cashiers in the order their first void appears in today's rows, because
        // iterating the QMap would sort them by id.
        QList<std::int64_t> order;
        QMap<std::int64_t, VoidAnomaly> perCashier;
        for (const SaleRecord& r : todays) {
            if (!r.voided) continue;
            if (!perCashier.contains(r.cashierId)) order << r.cashierId;
            VoidAnomaly& a = perCashier[r.cashierId];
            ++a.voidCount;
            a.voidTotalUsd += r.totalUsdEquiv;
        }
        for (std::int64_t id : order) {
            VoidAnomaly a = perCashier.value(id);
            // A cashier is flagged after 3 or more voids, or after voids worth $10 or more in
            // total. For example, 2 voids worth 12 are flagged and 2 worth 8 are not. Cashiers
            // without a known name get "Cashier #" and their id.
            if (a.voidCount < 3 && a.voidTotalUsd < 10.0) continue;
            a.cashierName = names.contains(id) ? names.value(id)
                                               : QStringLiteral("Cashier #") + QString::number(id);
            anomalies << a;
        }
    }

    products_ = std::move(products);
    for (const ExchangeRate& r : rates)
        if (r.currency != QLatin1String(kCurrencyUsd)) rates_[r.currency] = r.rate;
    rates_[QString::fromLatin1(kCurrencyUsd)] = 1.0;
    businessSettings_ = settings;
    // The name is empty when the user's id is no longer in the store.
    cashierName_ = user ? user->name : QString();
    lowStockCount_ = lowStock;
    expiringCount_ = expiring;
    daysSinceSync_ = days;
    overdueCount_ = overdue;
    overdueTotalUsd_ = overdueTotal;
    anomalies_ = anomalies;
    loading_ = false;

    // The model receives the products before page 1 is shown. The refresh calls that follow redraw
    // the alerts, the filter and the cart from the new data.
    productModel_->setProducts(products_);
    body_->setCurrentIndex(1);
    refreshAlerts();
    refreshProducts();
    refreshCart();
}

// --- drawing ---

QStringList CashierPosScreen::alertTexts() const {
    QStringList rows;
    if (lowStockCount_ > 0)
        rows << QString::number(lowStockCount_) + QStringLiteral(" item(s) low on stock.");
    if (expiringCount_ > 0)
        rows << QString::number(expiringCount_) + QStringLiteral(" item(s) expiring within ") +
                    QString::number(7) + QStringLiteral(" days.");
    if (daysSinceSync_)
        rows << QStringLiteral("It's been ") + QString::number(*daysSinceSync_) +
                    QStringLiteral(" day(s) since the last sync \u2014 time to sync with the other device.");
    if (overdueCount_ > 0)
        rows << QString::number(overdueCount_) +
                    QStringLiteral(" customer(s) are past their pay-by date \u2014 $") +
                    centsMoney(overdueTotalUsd_) + QStringLiteral(" overdue (Credit Book).");
    for (const VoidAnomaly& a : anomalies_)
        rows << a.cashierName + QStringLiteral(" voided ") + QString::number(a.voidCount) +
                    QStringLiteral(" sale(s) today ($") + centsMoney(a.voidTotalUsd) +
                    QStringLiteral(") \u2014 worth a quick check-in.");
    return rows;
}

void CashierPosScreen::refreshAlerts() {
    // Each layout item and the row widget it holds are deleted before the rows are rebuilt.
    while (QLayoutItem* item = alertRows_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const QStringList texts = alertTexts();
    // Colours follow the order of the rows: stock and expiry orange, sync amber, money red.
    QList<QColor> colours;
    // This list is built with the same conditions in the same order as alertTexts, so
    // colours.at(i) matches texts.at(i). Adding a row to one without the other would misalign them
    // or index past the end.
    if (lowStockCount_ > 0) colours << pos::kOrange;
    if (expiringCount_ > 0) colours << pos::kOrange;
    if (daysSinceSync_) colours << pos::kAmber;
    if (overdueCount_ > 0) colours << pos::kRed;
    for (int i = 0; i < anomalies_.size(); ++i) colours << pos::kRed;
    for (int i = 0; i < texts.size(); ++i) {
        auto* row = new QWidget(alertBox_);
        row->setObjectName(QStringLiteral("alertRow"));
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, 2, 0, 2);
        h->setSpacing(8);
        auto* icon = new QLabel(row);
        icon->setPixmap(pos::glyphIcon(QStringLiteral("!"), colours.at(i), 18, true).pixmap(18, 18));
        auto* text = new QLabel(texts.at(i), row);
        text->setObjectName(QStringLiteral("alertText"));
        text->setWordWrap(true);
        text->setStyleSheet(QStringLiteral("color: %1; font-weight: 600; background: transparent;")
                                .arg(pos::cssColour(colours.at(i))));
        h->addWidget(icon, 0, Qt::AlignTop);
        h->addWidget(text, 1);
        alertRows_->addWidget(row);
    }
    alertBox_->setVisible(!texts.isEmpty());
}

// Matching is a case-insensitive substring test on the product name, since searchQuery_ is already
// lower-cased.
QList<Product> CashierPosScreen::filteredProducts() const {
    if (searchQuery_.isEmpty()) return products_;
    QList<Product> out;
    for (const Product& p : products_)
        if (p.name.toLower().contains(searchQuery_)) out << p;
    return out;
}

// The model applies the filter itself. The empty message tells an empty catalogue apart from a
// search with no match.
void CashierPosScreen::refreshProducts() {
    productModel_->setSearch(searchQuery_);
    const bool empty = productModel_->rowCount() == 0;
    emptyLabel_->setText(products_.isEmpty() ? QStringLiteral("No products yet \u2014 add stock from Admin")
                                             : QStringLiteral("No products match your search"));
    productList_->setVisible(!empty);
    emptyLabel_->setVisible(empty);
}

// Quantities are keyed by product id, and lines with no id are left out of the product list's
// badges. Complete Sale is enabled only when the cart has lines and no checkout is running.
void CashierPosScreen::refreshCart() {
    QHash<std::int64_t, std::int64_t> quantities;
    for (const CartItem& item : cart_)
        if (item.product.id) quantities[*item.product.id] = item.qty;
    productModel_->setCartQuantities(quantities);
    productModel_->setFlash(flashProductId_);
    // Shown first, so the line just added is scrolled to with the strip's real size.
    cartStrip_->setVisible(!cart_.isEmpty());
    cartStrip_->setCart(cart_, flashProductId_);
    totalLabel_->setText(currencySymbol() + QLatin1Char(' ') + centsMoney(cartTotalInActiveCurrency()));
    completeSale_->setEnabled(!cart_.isEmpty() && !checkoutRunning_);
}

// Each chip is checked only when its text equals the active currency. This also undoes the check a
// click put on a chip whose switch was refused.
void CashierPosScreen::refreshCurrency() {
    for (QPushButton* chip : chips_)
        chip->setChecked(chip->text() == activeCurrency_);
}

// A currency without a usable rate is refused: the chips are reset, an error is shown and the
// active currency does not change. Otherwise the total is redrawn in the new currency.
void CashierPosScreen::setActiveCurrency(const QString& currency) {
    if (!usableRate(rates_, currency)) {
        refreshCurrency();
        showSnack(this, setRateFirstMessage(currency), SnackKind::Error);
        return;
    }
    activeCurrency_ = currency;
    refreshCurrency();
    refreshCart();
}

// --- cart ---

double CashierPosScreen::cartTotalUsd() const { return kestrava::cartTotalUsd(cart_); }

double CashierPosScreen::cartTotalInActiveCurrency() const {
    // What the checkout will charge, to the cent: the same rule every receipt and report reads
    // the stored lines back with.
    return chargeAmount(cartCharge(cart_, rateFor(activeCurrency_, rates_)).cents());
}

QString CashierPosScreen::currencySymbol() const { return kestrava::currencySymbol(activeCurrency_); }

// An item with no stock is refused. A new product enters at quantity 1, and an existing line rises
// one unit at a time up to the stock. For example, with stock 2 the third press shows "Only 2 in
// stock". The cart is redrawn and the line flashes even when the cap was hit.
void CashierPosScreen::addToCart(const Product& product) {
    if (product.qtyStock <= 0) {
        showSnack(this, product.name + QStringLiteral(" is out of stock"));
        return;
    }
    auto it = std::find_if(cart_.begin(), cart_.end(),
                           [&](const CartItem& c) { return c.product.id == product.id; });
    if (it == cart_.end()) {
        cart_.append(CartItem{product, 1});
    } else if (it->qty < product.qtyStock) {
        ++it->qty;
    } else {
        showSnack(this, QStringLiteral("Only ") + QString::number(product.qtyStock) +
                            QStringLiteral(" in stock"));
    }
    refreshCart();
    if (product.id) flash(*product.id);
}

// Uses the same stock cap as addToCart. Lines with an index outside the cart are ignored.
void CashierPosScreen::incrementCartItem(int index) {
    if (index < 0 || index >= cart_.size()) return;
    CartItem& line = cart_[index];
    if (line.qty < line.product.qtyStock) {
        ++line.qty;
        refreshCart();
        if (line.product.id) flash(*line.product.id);
    } else {
        showSnack(this, QStringLiteral("Only ") + QString::number(line.product.qtyStock) +
                            QStringLiteral(" in stock"));
    }
}

// Decrementing a line at quantity 1 removes it rather than leaving a zero line.
void CashierPosScreen::decrementCartItem(int index) {
    if (index < 0 || index >= cart_.size()) return;
    if (cart_[index].qty > 1) --cart_[index].qty;
    else cart_.removeAt(index);
    refreshCart();
}

void CashierPosScreen::removeFromCart(int index) {
    if (index < 0 || index >= cart_.size()) return;
    cart_.removeAt(index);
    refreshCart();
}

// Restarting the timer makes the highlight last kFlashMs from the latest add, and it moves to the
// newest product.
void CashierPosScreen::flash(std::int64_t productId) {
    flashTimer_.stop();
    flashProductId_ = productId;
    refreshCart();
    flashTimer_.start();
}

// An exact barcode match comes first and clears the box for the next scan. Otherwise, if the
// current filter leaves exactly one product, that product is added and the typed text stays. With
// zero or several matches nothing happens.
void CashierPosScreen::addFromSearch() {
    const QString text = search_->text().trimmed();
    if (text.isEmpty()) return;
    // Exactly a product's barcode (what a scanner types): that product, and the box is ready for
    // the next scan.
    if (const std::optional<Product> scanned = DatabaseHelper::instance().getProductByBarcode(text)) {
        search_->clear();
        addToCart(*scanned);
        return;
    }
    if (productModel_->rowCount() == 1) addToCart(productModel_->productAt(0));
}

// Prompts for a barcode, looks it up and adds the product. Nothing happens when no code comes back
// or the screen was destroyed during the prompt. Lookup failures and unknown barcodes each get
// their own snack.
void CashierPosScreen::scanBarcodeToCart() {
    QPointer<CashierPosScreen> self(this);
    const std::optional<QString> code = barcodeToLookUp(promptUsbBarcodeInput(this));
    if (!self || !code) return;
    std::optional<Product> product;
    try {
        product = DatabaseHelper::instance().getProductByBarcode(*code);
    } catch (const std::exception&) {
        showSnack(this, QStringLiteral("Could not look up the barcode"), SnackKind::Error);
        return;
    }
    if (!product) {
        showSnack(this, QStringLiteral("No product found for barcode \"") + *code + QLatin1Char('"'));
        return;
    }
    addToCart(*product);
}

}  // namespace kestrava
