/*
 * Builds the admin products screen: a stacked body shows a loading page until the catalogue loads,
 * then a product list whose first row carries the stock overview card, the heading, the search
 * field and the empty-state text. A floating "+" button sits over a strip the list keeps free
 * below its rows, and is positioned by hand. Search edits, clicks and Return/Enter lead into the
 * model and the product dialogs. Each successful add, edit or delete calls loadData, which clears
 * loading_ and calls refresh to update the page shown, the button, the valuation figures and the
 * empty text. The first load is deferred until after construction.
 */
#include "app/screens/catalogue/admin_products_screen.h"

#include "app/db/database_helper.h"
#include "app/ui/widgets/list_header.h"
#include "app/screens/catalogue/product_dialogs.h"
#include "app/screens/catalogue/product_import_dialog.h"
#include "app/screens/catalogue/product_list.h"
#include "app/ui/sharing/spreadsheet_actions.h"
#include "app/screens/catalogue/stocktake/stocktake_screen.h"
#include "app/ui/guard.h"
#include "app/ui/navigation.h"
#include "app/ui/theme/pos_style.h"
#include "app/ui/snackbar.h"
#include "app/ui/widgets/widgets.h"
#include "app/utils/money.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QShortcut>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace kestrava {

namespace {

// Formats a valuation figure as "$ " followed by centsMoney's text for the amount.
QString dollars(double amount) {
    return QStringLiteral("$ ") + centsMoney(amount);
}

// Large bold figure in the given colour; the object name lets it be looked up by name, and the
// text can be selected with the mouse to copy it.
QLabel* valueLabel(const char* name, const QColor& colour, QWidget* parent) {
    auto* l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setStyleSheet(QStringLiteral("font-size: 22px; font-weight: 700; color: %1;")
                         .arg(pos::cssColour(colour)));
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return l;
}

// Stacks a small muted caption above the figure, with no margins and 2 px between them.
QWidget* valueColumn(const QString& caption, QLabel* value, QWidget* parent) {
    auto* w = new QWidget(parent);
    auto* col = new QVBoxLayout(w);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(2);
    auto* label = new QLabel(caption, w);
    label->setStyleSheet(QStringLiteral("color: %1; font-size: 12px; font-weight: 600;")
                             .arg(pos::cssColour(pos::kMutedText)));
    col->addWidget(label);
    col->addWidget(value);
    return w;
}

// The barcode rule of both dialogs: a barcode may not be another product's.
ProductCheck barcodeCheck() {
    // Returns no message when the candidate is acceptable. A candidate without a barcode always
    // passes. A match on the candidate's own id passes: editing product 7 with its unchanged
    // barcode finds product 7 and is allowed. A new product, which has no id, that finds product 7
    // gets a message naming product 7.
    return [](const Product& candidate) -> std::optional<QString> {
        if (!candidate.barcode) return std::nullopt;
        const auto other = DatabaseHelper::instance().getProductByBarcode(*candidate.barcode);
        if (!other || (candidate.id && other->id == candidate.id)) return std::nullopt;
        return barcodeTakenMessage(other->name);
    };
}

// The product list with a strip below its rows where the "+" button floats, so that the
// button never covers a row's price.
class ProductListView : public QListView {
  public:
    using QListView::QListView;
    // Viewport margins shrink the scrolling area, so the last row can always scroll clear of the
    // strip that the button occupies.
    void setBottomStrip(int px) { setViewportMargins(0, 0, 0, px); }
};

// The strip is 18 px taller than the button; placeAddButton uses half of that, 9 px, plus 4 px of
// extra lift.
constexpr int kAddButtonSize = 58;
constexpr int kAddButtonStrip = 76;

}  // namespace

AdminProductsScreen::AdminProductsScreen(QWidget* parent) : Screen(parent) {
    setObjectName(QStringLiteral("AdminProductsScreen"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    auto* logout = new QToolButton(this);
    logout->setObjectName(QStringLiteral("logoutButton"));
    logout->setText(QStringLiteral("\u21E5"));
    logout->setToolTip(QStringLiteral("Log out"));
    logout->setAccessibleName(QStringLiteral("Log out"));
    logout->setAutoRaise(true);
    logout->setCursor(Qt::PointingHandCursor);
    logout->setStyleSheet(
        QStringLiteral("QToolButton { font-size: 20px; color: %1; padding: 4px 8px; }")
            .arg(pos::cssColour(pos::kRed)));
    // After an import the catalogue is reloaded; the export request is built only when the button
    // is used, not when the title bar is made.
    root->addWidget(makeTitleBar(
        QStringLiteral("Products"), this,
        {makeStocktakeButton(this), makeImportProductsButton(this, [this] { loadData(); }),
         makeExportSpreadsheetTitleButton(
             this, [] { return exportRequest(ExportKind::Products); }),
         logout}));
    connect(logout, &QToolButton::clicked, this, guarded(this, [this] { signOut(this); }));

    body_ = new QStackedWidget(this);
    root->addWidget(body_, 1);
    // Index 0 is this loading page and index 1 is the product page added below; refresh chooses
    // between them by loading_.
    body_->addWidget(pos::makeLoadingPage(body_));

    auto* page = new QWidget(body_);
    auto* col = new QVBoxLayout(page);
    col->setContentsMargins(20, 14, 20, 0);
    col->setSpacing(0);
    // The overview, the heading and the search are the list's first row: on a short screen
    // they scroll away with it and leave the room to the products.
    auto* head = new QWidget;
    head->setObjectName(QStringLiteral("productsHead"));
    auto* headCol = new QVBoxLayout(head);
    headCol->setContentsMargins(0, 0, 0, 4);
    headCol->setSpacing(10);

    // Stock overview.
    auto* card = new QFrame(head);
    card->setObjectName(QStringLiteral("stockOverview"));
    // Both selectors name objects, so the card's border and background do not spread to the rule
    // frame inside it, and the rule is drawn in the border colour.
    card->setStyleSheet(
        QStringLiteral(
            "QFrame#stockOverview { background: %1; border: 1px solid %2; border-radius: 14px; }"
            "QFrame#overviewRule { background: %2; border: none; }")
            .arg(pos::cssColour(pos::kCard), pos::cssColour(pos::kBorder)));
    auto* cardCol = new QVBoxLayout(card);
    cardCol->setContentsMargins(18, 14, 18, 14);
    cardCol->setSpacing(10);
    auto* cardTitle = new QLabel(QStringLiteral("Stock overview"), card);
    cardTitle->setStyleSheet(QStringLiteral("font-size: 15px; font-weight: 700;"));
    cardCol->addWidget(cardTitle);
    auto* values = new QHBoxLayout;
    atCost_ = valueLabel("valuationCost", pos::kMutedText, card);
    atRetail_ = valueLabel("valuationRetail", pos::kAccent, card);
    values->addWidget(valueColumn(QStringLiteral("Cost"), atCost_, card), 1);
    values->addWidget(valueColumn(QStringLiteral("Retail"), atRetail_, card), 1);
    cardCol->addLayout(values);
    auto* rule = new QFrame(card);
    rule->setObjectName(QStringLiteral("overviewRule"));
    rule->setFixedHeight(1);
    cardCol->addWidget(rule);
    auto* unitsRow = new QHBoxLayout;
    unitsRow->addWidget(new QLabel(QStringLiteral("Total units in stock"), card), 1);
    units_ = new QLabel(card);
    units_->setObjectName(QStringLiteral("valuationUnits"));
    units_->setStyleSheet(QStringLiteral("font-weight: 700;"));
    unitsRow->addWidget(units_);
    cardCol->addLayout(unitsRow);
    headCol->addWidget(card);

    auto* headingRow = new QHBoxLayout;
    auto* heading = new QLabel(QStringLiteral("Products"), head);
    heading->setStyleSheet(QStringLiteral("font-size: 17px; font-weight: 700; margin-top: 4px;"));
    headingRow->addWidget(heading);
    headingRow->addStretch();
    search_ = makeSearchField(QStringLiteral("productSearch"), QStringLiteral("products"), head);
    search_->setMinimumHeight(36);
    search_->setMaximumWidth(360);
    headingRow->addWidget(search_, 1);
    headCol->addLayout(headingRow);

    // Kept inside the head so it shows where the rows would be; it stays hidden until refresh
    // finds no rows.
    emptyText_ = new QLabel(head);
    emptyText_->setObjectName(QStringLiteral("productsEmpty"));
    emptyText_->setAlignment(Qt::AlignCenter);
    emptyText_->setWordWrap(true);
    emptyText_->setStyleSheet(
        QStringLiteral(
            "QLabel { color: %1; font-size: 15px; background: %2; border: 1px dashed %3; "
            "border-radius: 12px; padding: 28px; }")
            .arg(pos::cssColour(pos::kMutedText), pos::cssColour(pos::kCardRaised),
                 pos::cssColour(pos::kBorder)));
    emptyText_->hide();
    headCol->addWidget(emptyText_);

    model_ = new CatalogueModel(this);
    auto* view = new ProductListView(page);
    // Reserves kAddButtonStrip pixels under the rows for the floating button.
    view->setBottomStrip(kAddButtonStrip);
    list_ = view;
    list_->setObjectName(QStringLiteral("productList"));
    setUpCatalogueView(list_, model_, new AdminProductDelegate(list_));
    list_->setMouseTracking(true);
    list_->setContentsMargins(0, 0, 0, 0);
    // Hover on the viewport, together with mouse tracking, lets the delegate paint rows in their
    // hover state.
    list_->viewport()->setAttribute(Qt::WA_Hover);
    header_ = new ScrollingHeader(list_, head);
    col->addWidget(list_, 1);
    body_->addWidget(page);

    // Every keystroke refilters the model and refreshes, so the empty text switches between its
    // two messages as the search changes.
    connect(search_, &QLineEdit::textChanged, this, guarded(this, [this] {
                model_->setSearch(search_->text());
                refresh();
            }));
    connect(list_, &QListView::clicked, this, [this](const QModelIndex& index) {
        runGuarded(this, [&] {
            // The view's index is mapped back to a model row through the header; a negative row
            // means the click was not on a product, and it is ignored.
            const int row = header_->sourceRow(index);
            if (row >= 0) editProduct(model_->productAt(row));
        });
    });
    // With WidgetShortcut context, the keys act only while the list itself has focus.
    for (int key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto* s = new QShortcut(QKeySequence(key), list_);
        s->setContext(Qt::WidgetShortcut);
        connect(s, &QShortcut::activated, this, guarded(this, [this] {
                    const int row = header_->sourceRow(list_->currentIndex());
                    if (row >= 0) editProduct(model_->productAt(row));
                }));
    }

    // Parented to the screen rather than the layout, so it floats over the list; it stays hidden
    // until loading ends.
    addButton_ = new QPushButton(QStringLiteral("+"), this);
    addButton_->setObjectName(QStringLiteral("addProductButton"));
    addButton_->setToolTip(QStringLiteral("Add Product"));
    addButton_->setAccessibleName(QStringLiteral("Add Product"));
    addButton_->setCursor(Qt::PointingHandCursor);
    addButton_->setFixedSize(kAddButtonSize, kAddButtonSize);
    addButton_->setStyleSheet(
        QStringLiteral(
            "QPushButton { background: %1; color: %2; border-radius: 29px; font-size: 30px; "
            "font-weight: 400; padding: 0 0 3px 0; }"
            "QPushButton:hover { background: #3ADDB6; }")
            .arg(pos::cssColour(pos::kAccent), pos::cssColour(pos::kBackground)));
    addButton_->hide();
    connect(addButton_, &QPushButton::clicked, this, guarded(this, [this] { addProduct(); }));

    // The first load runs from the event loop once construction is done, and it is skipped when a
    // load has already succeeded by then.
    QTimer::singleShot(0, this, [this] {
        if (loading_) runGuarded(this, [this] { loadData(); });
    });
}

// Maps a model row to the view's index through the header, which accounts for the extra first row.
QModelIndex AdminProductsScreen::listIndex(int row) const {
    return header_->viewIndex(row);
}

const QList<Product>& AdminProductsScreen::products() const {
    return model_->products();
}

void AdminProductsScreen::loadData() {
    // When the catalogue cannot be loaded, loading_ stays as it was and the screen is not
    // refreshed.
    if (!loadCatalogue(*model_, this)) return;
    loading_ = false;
    refresh();
}

void AdminProductsScreen::refresh() {
    body_->setCurrentIndex(loading_ ? 0 : 1);
    addButton_->setVisible(!loading_);
    placeAddButton();
    const StockValuation v = valuation();
    atCost_->setText(dollars(v.atCost));
    atRetail_->setText(dollars(v.atRetail));
    units_->setText(QString::number(v.totalUnits) + QStringLiteral(" items"));
    // No visible rows but a non-empty product list means the search matched nothing, so the
    // message says so instead of inviting a first product.
    if (model_->rowCount() == 0) {
        emptyText_->setText(model_->products().isEmpty()
                                ? QStringLiteral("No products yet \u2014 tap + to add stock")
                                : QStringLiteral("No products match your search"));
        emptyText_->show();
    } else {
        emptyText_->hide();
    }
}

void AdminProductsScreen::resizeEvent(QResizeEvent* event) {
    Screen::resizeEvent(event);
    placeAddButton();
}

void AdminProductsScreen::placeAddButton() {
    // For a 400 × 600 screen: x = 400 − 58 − 28 = 314, y = 600 − 58 − 9 − 4 = 529, so the button
    // is centred in the list's bottom strip.
    addButton_->move(width() - addButton_->width() - 28,
                     height() - addButton_->height() - (kAddButtonStrip - kAddButtonSize) / 2 - 4);
    // Raised every time so it stays above its sibling widgets after layout changes.
    addButton_->raise();
}

void AdminProductsScreen::addProduct() {
    // self is checked once the dialog returns, so nothing is done through a screen destroyed in
    // the meantime.
    QPointer<AdminProductsScreen> self(this);
    const auto product = askNewProduct(this, barcodeCheck());
    if (!self || !product) return;
    try {
        // On failure only a snackbar is shown and the list is not reloaded.
        DatabaseHelper::instance().insertProduct(*product);
    } catch (const std::exception&) {
        showSnack(this, QStringLiteral("Could not save the product"), SnackKind::Error);
        return;
    }
    loadData();
}

void AdminProductsScreen::editProduct(const Product& product) {
    QPointer<AdminProductsScreen> self(this);
    const ProductEdit edit = askEditProduct(this, product, barcodeCheck());
    if (!self) return;
    switch (edit.choice) {
        case ProductDialog::Choice::Cancel:
            return;
        case ProductDialog::Choice::Save:
            try {
                DatabaseHelper::instance().updateProduct(edit.product);
            } catch (const std::exception&) {
                showSnack(this, QStringLiteral("Could not save the product"), SnackKind::Error);
                return;
            }
            break;
        case ProductDialog::Choice::Delete: {
            // A product without an id has no stored row to delete.
            if (!product.id) return;
            bool hasSales = false;
            try {
                // hasSales only picks the wording passed to the confirmation; if the check itself
                // fails, it is taken as true.
                hasSales = DatabaseHelper::instance().productHasSales(*product.id);
            } catch (const std::exception&) {
                hasSales = true;  // say the more careful thing
            }
            // self is checked again because the confirmation is a second dialog.
            if (!confirmDeleteProduct(this, product.name, hasSales) || !self) return;
            try {
                DatabaseHelper::instance().deleteProduct(*product.id);
            } catch (const std::exception&) {
                showSnack(this, QStringLiteral("Could not delete the product"), SnackKind::Error);
                return;
            }
            break;
        }
    }
    // Reached only after a successful save or delete; cancels and failures have returned earlier.
    loadData();
}

}  // namespace kestrava
