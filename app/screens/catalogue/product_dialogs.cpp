/*
 * Builds the add-product and edit-product dialogs and the delete confirmation. ProductDialog lays
 * out a scrolling form of name, prices, stock, threshold, barcode and expiry, with the pack
 * calculator right after the name. confirm turns the texts into a Product through productFromForm,
 * runs the caller's check, records a Save choice and accepts; the Delete button accepts with a
 * Delete choice instead. askNewProduct and askEditProduct run the dialog modally and return what
 * it recorded. confirmDeleteProduct asks separately, with wording that depends on whether the
 * product has sales.
 */
#include "app/screens/catalogue/product_dialogs.h"

#include "app/platform/platform.h"
#include "app/ui/widgets/form_field.h"
#include "app/screens/catalogue/pack_calculator_panel.h"
#include "app/ui/dialogs/checkout_dialogs.h"
#include "app/ui/dialogs/barcode_input_dialog.h"
#include "app/ui/guard.h"
#include "app/ui/theme/pos_style.h"
#include "app/utils/ledger/ledger_format.h"
#include "app/utils/catalogue/pack_calculator.h"
#include "app/utils/catalogue/product_form.h"

#include <QDateTime>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace kestrava {

namespace {

// These two dates bound the range the expiry picker allows.
const QDate kFirstExpiryDay(2000, 1, 1);
const QDate kLastExpiryDay(2100, 1, 1);

// Today's local date is taken from the program clock. It opens the picker when no expiry is set.
QDate today() { return localDate(clockNowMs()); }

QLineEdit* formField(const QString& hint, const char* name, Qt::InputMethodHints keys,
                     QWidget* parent) {
    auto* f = new QLineEdit(parent);
    f->setObjectName(QString::fromLatin1(name));
    f->setPlaceholderText(hint);
    f->setAccessibleName(hint);
    f->setInputMethodHints(keys);
    f->setMinimumHeight(38);
    return f;
}

QLabel* errorLabel(const char* name, QWidget* parent) {
    auto* l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setWordWrap(true);
    l->setStyleSheet(QStringLiteral("color: %1; font-size: 13px;").arg(pos::cssColour(pos::kRed)));
    l->hide();
    return l;
}

QToolButton* iconButton(const QString& glyph, const QString& name, const char* objectName,
                        QWidget* parent) {
    auto* b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(objectName));
    b->setText(glyph);
    b->setToolTip(name);
    b->setAccessibleName(name);
    b->setCursor(Qt::PointingHandCursor);
    b->setFixedSize(38, 38);
    b->setStyleSheet(
        QStringLiteral(
            "QToolButton { font-size: 17px; color: %1; background: %2; border: 1px solid %3; "
            "border-radius: 10px; } QToolButton:hover { border-color: %1; }")
            .arg(pos::cssColour(pos::kAccent), pos::cssColour(pos::kCard),
                 pos::cssColour(pos::kBorder)));
    return b;
}

}  // namespace

ProductDialog::ProductDialog(ProductCheck check, QWidget* parent)
    : QDialog(parent), check_(std::move(check)) {
    // The add constructor leaves id_ at its default, and confirm stamps that default onto the new
    // product.
    build(nullptr);
}

ProductDialog::ProductDialog(const Product& product, ProductCheck check, QWidget* parent)
    : QDialog(parent), check_(std::move(check)), id_(product.id) {
    // The edit constructor keeps the product's id, so the saved result replaces that same product.
    build(&product);
}

// A null editing builds the add form, with an "Add" button, a "Starting stock qty" field and a
// calculator that may fill the stock. A product builds the edit form, with its values filled in
// and a Delete button.
void ProductDialog::build(const Product* editing) {
    const QString title = editing ? editing->name : QStringLiteral("Add Product");
    setObjectName(editing ? QStringLiteral("editProductDialog")
                          : QStringLiteral("addProductDialog"));
    setWindowTitle(title);
    setMinimumWidth(480);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 18, 0, 14);
    root->setSpacing(10);
    auto* heading = new QLabel(title, this);
    heading->setObjectName(QStringLiteral("dialogHeading"));
    heading->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: 700; padding: 0 24px;"));
    heading->setWordWrap(true);
    root->addWidget(heading);

    // The form scrolls, so that the dialog with the calculator open fits small screens.
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("productFormScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* form = new QWidget(scroll);
    auto* col = new QVBoxLayout(form);
    col->setContentsMargins(24, 4, 24, 4);
    col->setSpacing(10);

    name_ = formField(QStringLiteral("Product name"), "nameField", Qt::ImhNone, form);
    cost_ = formField(QStringLiteral("Cost price (USD, optional)"), "costField",
                      Qt::ImhFormattedNumbersOnly, form);
    retail_ = formField(QStringLiteral("Retail price (USD)"), "retailField",
                        Qt::ImhFormattedNumbersOnly, form);
    stock_ = formField(editing ? QStringLiteral("Stock qty") : QStringLiteral("Starting stock qty"),
                       "stockField", Qt::ImhDigitsOnly, form);
    threshold_ = formField(QStringLiteral("Low-stock threshold (optional)"), "thresholdField",
                           Qt::ImhDigitsOnly, form);
    barcode_ = formField(QStringLiteral("Barcode (optional)"), "barcodeField", Qt::ImhNone, form);

    col->addWidget(withCaption(name_, form));
    // When editing, the stock field is withheld from the calculator. The calculator then never
    // overwrites the current stock count and shows no packs field.
    calculator_ = new PackCalculator(cost_, retail_, editing ? nullptr : stock_, form);
    col->addWidget(calculator_);
    col->addWidget(withCaption(cost_, form));
    auto* note = new QLabel(
        QStringLiteral("Leave blank if this isn't easy to know \u2014 e.g. a bulk purchase "
                       "repackaged for resale, or a service with no per-unit cost."),
        form);
    note->setObjectName(QStringLiteral("costNote"));
    note->setWordWrap(true);
    note->setStyleSheet(
        QStringLiteral("color: %1; font-size: 12px;").arg(pos::cssColour(pos::kMutedText)));
    // The note is capped at two text lines plus 6 px, so it cannot push the form taller on narrow
    // widths.
    note->setMaximumHeight(note->fontMetrics().lineSpacing() * 2 + 6);
    col->addWidget(note);
    col->addWidget(withCaption(retail_, form));
    col->addWidget(withCaption(stock_, form));
    col->addWidget(withCaption(threshold_, form));

    auto* barcodeRow = new QHBoxLayout;
    barcodeRow->setSpacing(8);
    barcodeRow->addWidget(withCaption(barcode_, form), 1);
    auto* scan = iconButton(QStringLiteral("\u25A5"), QStringLiteral("Scan barcode"),
                            "scanBarcodeButton", form);
    barcodeRow->addWidget(scan, 0, Qt::AlignBottom);
    col->addLayout(barcodeRow);
    barcodeError_ = errorLabel("barcodeError", form);
    col->addWidget(barcodeError_);

    auto* expiryBox = new QFrame(form);
    expiryBox->setObjectName(QStringLiteral("expiryBox"));
    expiryBox->setStyleSheet(
        QStringLiteral(
            "QFrame#expiryBox { background: %1; border: 1px solid %2; border-radius: 10px; }")
            .arg(pos::cssColour(pos::kCard), pos::cssColour(pos::kBorder)));
    auto* expiryRow = new QHBoxLayout(expiryBox);
    expiryRow->setContentsMargins(12, 4, 4, 4);
    expiryText_ = new QLabel(expiryBox);
    expiryText_->setObjectName(QStringLiteral("expiryText"));
    expiryClear_ = new QToolButton(expiryBox);
    expiryClear_->setObjectName(QStringLiteral("expiryClear"));
    expiryClear_->setText(QStringLiteral("\u00D7"));
    expiryClear_->setToolTip(QStringLiteral("Clear the expiry date"));
    expiryClear_->setAccessibleName(QStringLiteral("Clear the expiry date"));
    expiryClear_->setAutoRaise(true);
    expiryClear_->setCursor(Qt::PointingHandCursor);
    expiryClear_->setStyleSheet(
        QStringLiteral("QToolButton { font-size: 18px; color: %1; border: none; padding: 0 8px; }")
            .arg(pos::cssColour(pos::kMutedText)));
    auto* pick = iconButton(QStringLiteral("\U0001F4C5"), QStringLiteral("Pick the expiry date"),
                            "expiryPick", expiryBox);
    pick->setText(QStringLiteral("\u25A6"));
    expiryRow->addWidget(expiryText_, 1);
    expiryRow->addWidget(expiryClear_);
    expiryRow->addWidget(pick);
    col->addWidget(expiryBox);
    col->addStretch();
    scroll->setWidget(form);
    root->addWidget(scroll, 1);

    formError_ = errorLabel("formError", this);
    formError_->setContentsMargins(24, 0, 24, 0);
    root->addWidget(formError_);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(24, 0, 24, 0);
    buttons->setSpacing(8);
    if (editing) {
        auto* del = new QPushButton(QStringLiteral("Delete"), this);
        del->setObjectName(QStringLiteral("deleteButton"));
        del->setAutoDefault(false);
        del->setStyleSheet(
            QStringLiteral(
                "QPushButton { background: transparent; color: %1; border: 1px solid %1; }"
                "QPushButton:hover { background: %2; }")
                .arg(pos::cssColour(pos::kRed),
                     pos::cssColour(pos::blend(pos::kCardRaised, pos::kRed, 0.2))));
        buttons->addWidget(del);
        connect(del, &QPushButton::clicked, this, guarded(this, [this] {
                    // Delete accepts without running confirm, so the form need not be valid to
                    // delete a product.
                    choice_ = Choice::Delete;
                    accept();
                }));
    }
    buttons->addStretch();
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    cancel->setProperty("variant", QStringLiteral("text"));
    cancel->setAutoDefault(false);
    auto* ok = new QPushButton(editing ? QStringLiteral("Save") : QStringLiteral("Add"), this);
    ok->setObjectName(editing ? QStringLiteral("saveButton") : QStringLiteral("addButton"));
    ok->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(ok);
    root->addLayout(buttons);

    // Cancel rejects, and both ask functions treat a rejected dialog as giving no result.
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ok, &QPushButton::clicked, this, guarded(this, [this] { confirm(); }));
    connect(scan, &QToolButton::clicked, this, guarded(this, [this] {
                if (const auto code = promptUsbBarcodeInput(this)) barcode_->setText(*code);
            }));
    connect(expiryClear_, &QToolButton::clicked, this,
            guarded(this, [this] { setExpiryDay(std::nullopt); }));
    connect(pick, &QToolButton::clicked, this, guarded(this, [this] { pickExpiry(); }));
    // textEdited fires only on the user's own typing. The calculator's writes into cost and stock
    // therefore do not hide a form error still on screen.
    for (QLineEdit* f : {name_, cost_, retail_, stock_, threshold_})
        connect(f, &QLineEdit::textEdited, formError_, &QLabel::hide);
    // The barcode field uses textChanged so that a scanned code, which arrives through setText,
    // also clears a barcode error.
    connect(barcode_, &QLineEdit::textChanged, barcodeError_, &QLabel::hide);

    if (editing) {
        name_->setText(editing->name);
        if (editing->costPriceUsd) cost_->setText(exactMoneyInput(*editing->costPriceUsd));
        retail_->setText(exactMoneyInput(editing->retailPriceUsd));
        stock_->setText(QString::number(editing->qtyStock));
        if (editing->lowStockThreshold)
            threshold_->setText(QString::number(*editing->lowStockThreshold));
        barcode_->setText(editing->barcode.value_or(QString()));
        // The exact stored moment is kept apart from the shown day, so confirm can write it back
        // unchanged.
        storedExpiry_ = editing->expiryDate;
        if (editing->expiryDate) expiry_ = localDate(*editing->expiryDate);
    }
    // This runs in both modes so the expiry row shows either the date with its clear button or the
    // muted placeholder.
    setExpiryDay(expiry_);

    // The calculator fills the prices, so it comes right after the name, as on screen.
    // (Its own fields, in their order: the calculator itself takes no focus.)
    QList<QWidget*> order{name_};
    // The loop walks the focus chain from the calculator and collects its focusable descendants.
    // It stops at the first widget outside the calculator.
    for (QWidget* w = calculator_->nextInFocusChain(); w && calculator_->isAncestorOf(w);
         w = w->nextInFocusChain())
        if (w->focusPolicy() != Qt::NoFocus) order << w;
    order << cost_ << retail_ << stock_ << threshold_ << barcode_ << scan << expiryClear_ << pick;
    // Chaining each pair makes Tab go from name through the calculator's fields, then cost,
    // retail, stock, threshold, barcode, scan, clear and pick.
    for (qsizetype i = 1; i < order.size(); ++i) setTabOrder(order[i - 1], order[i]);

    // As tall as the form wants, but never taller than the screen it opens on.
    const QWidget* over = parentWidget() ? parentWidget()->window() : nullptr;
    const QScreen* screen = over ? over->screen() : nullptr;
    // The form leaves 40 px of the screen free, or assumes 900 px when there is no screen to
    // measure.
    int available = screen ? screen->availableGeometry().height() - 40 : 900;
    if (over) available = std::min(available, over->height() - 24);
    // For example, a screen with 800 px available gives 760. A parent window 700 px tall gives
    // 676, so the dialog opens at 520 x min(676, 760) = 676.
    resize(520, std::min(available, 760));
    name_->setFocus();
}

void ProductDialog::setExpiryDay(std::optional<QDate> day) {
    expiry_ = day;
    if (day) {
        // The date is always shown as year-month-day, whatever the locale.
        expiryText_->setText(QStringLiteral("Expires ") +
                             day->toString(QStringLiteral("yyyy-MM-dd")));
        expiryText_->setStyleSheet(QString());
    } else {
        expiryText_->setText(QStringLiteral("Expiry date (optional)"));
        expiryText_->setStyleSheet(
            QStringLiteral("color: %1;").arg(pos::cssColour(pos::kMutedText)));
    }
    expiryClear_->setVisible(day.has_value());
}

void ProductDialog::pickExpiry() {
    // The one date picker of the program, with room for all six week rows.
    if (const auto day = pickDate(this, QStringLiteral("Expiry date"), kFirstExpiryDay,
                                  kLastExpiryDay, expiry_.value_or(today())))
        setExpiryDay(*day);
}

void ProductDialog::showError(const QString& text, QLabel* where) {
    where->setText(text);
    where->show();
}

void ProductDialog::confirm() {
    // Both errors are hidden first, so only the problem found by this attempt is shown.
    formError_->hide();
    barcodeError_->hide();
    ProductFormFields fields{name_->text(),      cost_->text(),    retail_->text(), stock_->text(),
                             threshold_->text(), barcode_->text(), std::nullopt};
    // With no expiry picked, fields.expiryDate stays empty, which saves the product without an
    // expiry.
    if (expiry_) {
        // The stored moment stays as it was (another device may have kept a time of day) unless
        // another day was picked.
        const bool sameDay = storedExpiry_ && localDate(*storedExpiry_) == *expiry_;
        // For example, a stored moment at 15:30 on the same local day is kept with its 15:30.
        // Picking a different day stores that day's local midnight instead.
        fields.expiryDate = sameDay ? *storedExpiry_ : localMidnightMs(*expiry_);
    }
    auto product = productFromForm(fields);
    // Any field that fails to parse gives the same single message under the form.
    if (!product) {
        showError(QString::fromLatin1(kProductFormInvalid), formError_);
        return;
    }
    product->id = id_;
    if (check_) {
        // Any problem the caller's check reports is shown under the barcode field, and focus moves
        // to the barcode.
        if (const auto problem = check_(*product)) {
            showError(*problem, barcodeError_);
            barcode_->setFocus();
            return;
        }
    }
    result_ = *product;
    choice_ = Choice::Save;
    accept();
}

std::optional<Product> askNewProduct(QWidget* parent, const ProductCheck& check) {
    ProductDialog dialog(check, parent);
    // A new product is returned only when the dialog was accepted with the Save choice.
    if (dialog.exec() != QDialog::Accepted || dialog.choice() != ProductDialog::Choice::Save)
        return std::nullopt;
    return dialog.product();
}

ProductEdit askEditProduct(QWidget* parent, const Product& product, const ProductCheck& check) {
    ProductDialog dialog(product, check, parent);
    // A cancelled dialog returns a default ProductEdit. Otherwise the caller gets the choice and
    // the dialog's product, and on Delete the form was not validated.
    if (dialog.exec() != QDialog::Accepted) return {};
    return {dialog.choice(), dialog.product()};
}

QString deleteProductText(const QString& name, bool hasSales) {
    QString text = QStringLiteral("This removes ") + name +
                   QStringLiteral(" permanently. Past sales records are kept.");
    // The paragraph about reports and imports is added only when the product has sales.
    if (hasSales)
        text += QStringLiteral(
            "\n\nReports will show its past sales by product number instead of its name, and sales "
            "of it "
            "still on the other device will not import here until a product with its number exists "
            "again.");
    return text;
}

bool confirmDeleteProduct(QWidget* parent, const QString& name, bool hasSales) {
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("deleteProductDialog"));
    dialog.setWindowTitle(QStringLiteral("Delete product?"));
    dialog.setMinimumWidth(420);
    auto* col = new QVBoxLayout(&dialog);
    col->setContentsMargins(24, 20, 24, 16);
    col->setSpacing(12);
    auto* heading = new QLabel(QStringLiteral("Delete product?"), &dialog);
    heading->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: 700;"));
    col->addWidget(heading);
    auto* text = new QLabel(deleteProductText(name, hasSales), &dialog);
    text->setObjectName(QStringLiteral("deleteText"));
    text->setWordWrap(true);
    col->addWidget(text);
    auto* row = new QHBoxLayout;
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), &dialog);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    cancel->setProperty("variant", QStringLiteral("text"));
    // Cancel is the default button, so Enter cancels; deleting needs an explicit click on Delete.
    cancel->setDefault(true);
    auto* del = new QPushButton(QStringLiteral("Delete"), &dialog);
    del->setObjectName(QStringLiteral("confirmDelete"));
    del->setAutoDefault(false);
    del->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; }")
                           .arg(pos::cssColour(pos::kRed)));
    row->addStretch();
    row->addWidget(cancel);
    row->addWidget(del);
    col->addLayout(row);
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    QObject::connect(del, &QPushButton::clicked, &dialog, &QDialog::accept);
    // The result is true only when Delete was pressed, because that is the only button that
    // accepts.
    return dialog.exec() == QDialog::Accepted;
}

}  // namespace kestrava
