/*
 * Builds the cashier's read-only stock list: a title bar with a reload button, then a stacked body
 * whose first page is a loading page and whose second page holds a search field over a stack that
 * switches between an empty-state label and the product list. Data flows from loadData, which
 * fills the CatalogueModel, into refresh, which picks the visible pages. Each search edit sets the
 * model's search text and then calls refresh. The first load is deferred to the event loop, so it
 * runs only after the constructor has returned.
 */
#include "app/screens/catalogue/cashier_stock_screen.h"

#include "app/db/database_helper.h"
#include "app/screens/catalogue/product_list.h"
#include "app/ui/guard.h"
#include "app/ui/theme/pos_style.h"
#include "app/ui/snackbar.h"
#include "app/ui/widgets/widgets.h"

#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QShortcut>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace kestrava {

CashierStockScreen::CashierStockScreen(QWidget* parent) : Screen(parent) {
    setObjectName(QStringLiteral("CashierStockScreen"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    // On the desktop "pull down to reload" is this button (and F5).
    auto* reload = new QToolButton(this);
    reload->setObjectName(QStringLiteral("reloadButton"));
    reload->setText(QStringLiteral("\u21BB"));
    reload->setToolTip(QStringLiteral("Reload (F5)"));
    reload->setAccessibleName(QStringLiteral("Reload"));
    reload->setAutoRaise(true);
    reload->setCursor(Qt::PointingHandCursor);
    reload->setStyleSheet(QStringLiteral("QToolButton { font-size: 20px; padding: 4px 8px; }"));
    root->addWidget(makeTitleBar(QStringLiteral("Stock"), this, {reload}));
    // The button and F5 both go through loadData, which leaves the loading page only once a load
    // succeeds.
    connect(reload, &QToolButton::clicked, this, guarded(this, [this] { loadData(); }));
    auto* f5 = new QShortcut(QKeySequence(Qt::Key_F5), this);
    // With this context, F5 fires only while focus is inside this screen or one of its children,
    // so other screens keep their own F5.
    f5->setContext(Qt::WidgetWithChildrenShortcut);
    connect(f5, &QShortcut::activated, this, guarded(this, [this] { loadData(); }));

    body_ = new QStackedWidget(this);
    root->addWidget(body_, 1);
    // The loading page is index 0 and the content page is index 1. refresh picks pages by these
    // numbers, so the order of the addWidget calls matters.
    body_->addWidget(pos::makeLoadingPage(body_));

    auto* page = new QWidget(body_);
    auto* col = new QVBoxLayout(page);
    col->setContentsMargins(20, 14, 20, 8);
    col->setSpacing(10);
    search_ = makeSearchField(QStringLiteral("stockSearch"), QStringLiteral("products"), page);
    search_->setMinimumHeight(38);
    col->addWidget(search_);

    listStack_ = new QStackedWidget(page);
    emptyText_ = new QLabel(listStack_);
    emptyText_->setObjectName(QStringLiteral("stockEmpty"));
    emptyText_->setAlignment(Qt::AlignCenter);
    emptyText_->setStyleSheet(
        QStringLiteral("color: %1; font-size: 15px;").arg(pos::cssColour(pos::kMutedText)));
    // The empty-state label is index 0 and the list is index 1 of listStack_, which refresh
    // switches by number.
    listStack_->addWidget(emptyText_);
    model_ = new CatalogueModel(this);
    list_ = new QListView(listStack_);
    list_->setObjectName(QStringLiteral("stockList"));
    setUpCatalogueView(list_, model_, new StockProductDelegate(list_));
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    listStack_->addWidget(list_);
    col->addWidget(listStack_, 1);
    body_->addWidget(page);

    connect(search_, &QLineEdit::textChanged, this, guarded(this, [this] {
                model_->setSearch(search_->text());
                refresh();
            }));

    // The zero-delay timer runs after construction. The loading_ check skips this first load if a
    // reload or an outside call has already succeeded before the timer fired.
    QTimer::singleShot(0, this, [this] {
        if (loading_) runGuarded(this, [this] { loadData(); });
    });
}

void CashierStockScreen::loadData() {
    // When loadCatalogue reports failure, loading_ and the pages stay as they were. A failed first
    // load therefore keeps the loading page showing.
    if (!loadCatalogue(*model_, this)) return;
    loading_ = false;
    refresh();
}

void CashierStockScreen::refresh() {
    body_->setCurrentIndex(loading_ ? 0 : 1);
    // rowCount counts only the rows that pass the search. When none do, an empty products() list
    // picks "No products yet", and otherwise the search is given as the reason.
    if (model_->rowCount() == 0) {
        emptyText_->setText(model_->products().isEmpty()
                                ? QStringLiteral("No products yet")
                                : QStringLiteral("No products match your search"));
        listStack_->setCurrentIndex(0);
    } else {
        listStack_->setCurrentIndex(1);
    }
}

}  // namespace kestrava
