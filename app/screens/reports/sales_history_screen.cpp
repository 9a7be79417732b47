/*
 * Lists recorded sales as one card per checkout, newest first, with actions to void a line, return
 * items, reprint a receipt and find any sale to return. loadData reads sales, product names and
 * user names from the store, groups the sale lines into checkouts and calls rebuild. rebuild
 * replaces the whole card list while keeping the scroll position. A void, a recorded return or a
 * successful find reloads the list the same way. When cashierFilter_ is set, only that cashier's
 * sales are loaded and that cashier is the acting user. Without it, the header of each card names
 * its cashier and the administrator acts.
 */
#include "app/screens/reports/sales_history_screen.h"

#include "app/db/counter/return_lines.h"
#include "app/db/database_helper.h"
#include "app/platform/platform.h"
#include "app/screens/reports/sale_return_flow.h"
#include "app/screens/till/receipt_printing.h"
#include "app/services/checkout_charge.h"
#include "app/services/checkout_service.h"
#include "app/services/printing/print_service.h"
#include "app/services/printing/receipt_reprint.h"
#include "app/ui/dialogs/approval_prompt.h"
#include "app/ui/dialogs/checkout_dialogs.h"
#include "app/ui/guard.h"
#include "app/ui/theme/pos_style.h"
#include "app/ui/snackbar.h"
#include "app/ui/widgets/widgets.h"

#include <QDateTime>
#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

namespace kestrava {

// Cash and credit codes get their own names; every other code, including an empty one, is shown as
// EcoCash.
QString paymentName(const QString& ecocashCode) {
    if (ecocashCode == QLatin1String(kPaymentCash)) return QStringLiteral("Cash");
    if (ecocashCode == QLatin1String(kPaymentCredit)) return QStringLiteral("Credit");
    return QStringLiteral("EcoCash");
}

// Collects lines into checkouts, keeping groups in order of their first line. For example, rows A
// (group 7), B (uuid x) and C (group 7) give [A, C] and [B].
QList<SaleGroup> groupSales(const QList<SaleRecord>& rows) {
    QList<SaleGroup> groups;
    QHash<QString, qsizetype> byKey;
    for (const SaleRecord& row : rows) {
        QString key;
        // A group id takes priority over the uuid. The "g:" and "u:" prefixes keep a group id and
        // a uuid with the same text from sharing a key.
        if (row.saleGroupId && !row.saleGroupId->isEmpty()) key = QStringLiteral("g:") + *row.saleGroupId;
        else if (row.saleUuid && !row.saleUuid->isEmpty()) key = QStringLiteral("u:") + *row.saleUuid;
        // A line with neither id has an empty key and always starts its own group.
        if (key.isEmpty() || !byKey.contains(key)) {
            if (!key.isEmpty()) byKey.insert(key, groups.size());
            groups.append(SaleGroup{{row}});
        } else {
            groups[byKey.value(key)].rows.append(row);
        }
    }
    return groups;
}

namespace {

// A return checkout: its lines take goods back (negative qty) and its amounts are what was paid
// back, shown negative.
bool isReturnCheckout(const SaleGroup& group) {
    // One line with negative quantity is enough to mark the whole checkout as a return.
    return std::any_of(group.rows.cbegin(), group.rows.cend(),
                       [](const SaleRecord& r) { return r.qty < 0; });
}

QLabel* makeReturnMark(QWidget* parent) {
    auto* mark = new QLabel(QStringLiteral("RETURN"), parent);
    mark->setObjectName(QStringLiteral("returnMark"));
    mark->setStyleSheet(QStringLiteral("color: white; background: %1; border-radius: 4px; "
                                       "padding: 1px 6px; font-size: 11px; font-weight: bold;")
                            .arg(pos::cssColour(pos::kOrange)));
    return mark;
}

// "Bread x3"; a return line "Bread x2 returned".
QString lineText(const QString& product, const SaleRecord& r) {
    // A quantity of -2 reads "Bread x2 returned".
    if (r.qty < 0) return product + QStringLiteral(" x%1 returned").arg(-r.qty);
    return product + QStringLiteral(" x") + QString::number(r.qty);
}

// The text is escaped before being wrapped, so characters in a product name are not read as markup
// inside the strikeout.
QString struck(const QString& text) { return QStringLiteral("<s>") + text.toHtmlEscaped() + QStringLiteral("</s>"); }

// "Void item": the trimmed reason, or none when cancelled.
std::optional<QString> askVoidReason(QWidget* parent, const QString& what) {
    // The dialog stays open until a non-blank reason is given or it is cancelled.
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("Void item"));
    dialog.setMinimumWidth(400);
    auto* layout = new QVBoxLayout(&dialog);
    auto* title = new QLabel(QStringLiteral("Void item"), &dialog);
    title->setStyleSheet(QStringLiteral("font-size: 17px; font-weight: bold;"));
    layout->addWidget(title);
    auto* text = new QLabel(what + QStringLiteral(" \u2014 this cannot be undone and will restore stock. "
                                                  "Other items in this sale are not affected."),
                            &dialog);
    text->setObjectName(QStringLiteral("voidText"));
    text->setWordWrap(true);
    layout->addWidget(text);
    auto* field = new QPlainTextEdit(&dialog);
    field->setObjectName(QStringLiteral("reasonField"));
    field->setPlaceholderText(QStringLiteral("Reason for void (required)"));
    field->setAccessibleName(QStringLiteral("Reason for void"));
    field->setTabChangesFocus(true);
    field->setFixedHeight(field->fontMetrics().lineSpacing() * 2 + 18);
    layout->addWidget(field);
    auto* error = new QLabel(&dialog);
    error->setObjectName(QStringLiteral("errorText"));
    error->setStyleSheet(QStringLiteral("color: %1;").arg(pos::cssColour(pos::kRed)));
    error->hide();
    layout->addWidget(error);
    // At most two lines.
    QObject::connect(field, &QPlainTextEdit::textChanged, &dialog, [field, error] {
        error->hide();
        // Pasting or typing a third line keeps only the first two, and the cursor moves to the
        // end. The setPlainText call fires textChanged again, but by then the field has at most
        // two blocks, so this does not repeat.
        if (field->blockCount() > 2) {
            QStringList lines = field->toPlainText().split(QLatin1Char('\n'));
            field->setPlainText(lines.mid(0, 2).join(QLatin1Char('\n')));
            field->moveCursor(QTextCursor::End);
        }
    });
    auto* buttons = new QHBoxLayout;
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), &dialog);
    cancel->setObjectName(QStringLiteral("Cancel"));
    cancel->setProperty("variant", "text");
    // Neither button becomes the default, so Enter does not press one while the reason field has
    // focus.
    cancel->setAutoDefault(false);
    auto* confirm = new QPushButton(QStringLiteral("Void item"), &dialog);
    confirm->setObjectName(QStringLiteral("Void item"));
    confirm->setAutoDefault(false);
    confirm->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; }").arg(pos::cssColour(pos::kRed)));
    buttons->addStretch();
    buttons->addWidget(cancel);
    buttons->addWidget(confirm);
    layout->addLayout(buttons);
    QString reason;
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    // The reason is captured by reference and returned only if the dialog is accepted. A blank or
    // whitespace-only reason shows the error and grows the dialog to fit instead of closing it.
    QObject::connect(confirm, &QPushButton::clicked, &dialog, [&] {
        reason = field->toPlainText().trimmed();
        if (reason.isEmpty()) {
            error->setText(QStringLiteral("A reason is required"));
            error->show();
            growToFit(&dialog);
            return;
        }
        dialog.accept();
    });
    field->setFocus();
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return reason;
}

}  // namespace

// cashierFilter_ limits the list to one cashier and makes that cashier the acting user. Without
// it, all sales show and the administrator acts.
SalesHistoryScreen::SalesHistoryScreen(std::optional<std::int64_t> cashierFilter, QWidget* parent)
    : Screen(parent), cashierFilter_(cashierFilter) {
    setObjectName(QStringLiteral("SalesHistoryScreen"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    auto* find = new QPushButton(QStringLiteral("Find a sale"), this);
    find->setObjectName(QStringLiteral("findSaleButton"));
    find->setProperty("variant", QStringLiteral("text"));
    find->setAutoDefault(false);
    connect(find, &QPushButton::clicked, this, guarded(this, [this] { findSaleToReturn(); }));
    root->addWidget(makeTitleBar(QStringLiteral("Sales History"), this, {find}));
    // The stack's pages are, in order: the loading page at index 0, the empty message and the
    // scrolling list.
    body_ = new QStackedWidget(this);
    root->addWidget(body_, 1);
    body_->addWidget(pos::makeLoadingPage(body_));
    emptyLabel_ = new QLabel(QStringLiteral("No sales recorded yet"), body_);
    emptyLabel_->setObjectName(QStringLiteral("historyEmpty"));
    emptyLabel_->setAlignment(Qt::AlignCenter);
    emptyLabel_->setStyleSheet(QStringLiteral("color: %1; font-size: 15px;").arg(pos::cssColour(pos::kMutedText)));
    body_->addWidget(emptyLabel_);
    scroll_ = new QScrollArea(body_);
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    body_->addWidget(scroll_);
    // Loading is deferred to the event loop so the screen appears first. It runs only if loading_
    // is still set.
    QTimer::singleShot(0, this, [this] {
        if (loading_) loadData();
    });
}

void SalesHistoryScreen::loadData() {
    loading_ = true;
    // A reload after a void keeps the list where the user is; only the first load shows the
    // spinner.
    if (groups_.isEmpty()) body_->setCurrentIndex(0);
    // Guards the use of this screen after the store calls.
    QPointer<SalesHistoryScreen> self(this);
    QList<SaleRecord> rows;
    QList<Product> products;
    QList<AppUser> users;
    try {
        DatabaseHelper& store = DatabaseHelper::instance();
        rows = store.getSales(cashierFilter_);
        products = store.getProducts();
        users = store.getAllUsers();
    } catch (const std::exception&) {
        showSnack(this, QStringLiteral("Could not load the sales"), SnackKind::Error);
        return;
    }
    if (!self) return;
    groups_ = groupSales(rows);
    productNames_.clear();
    // Products and users without an id are skipped. Any id not found later shows a fallback name.
    for (const Product& p : products)
        if (p.id) productNames_[*p.id] = p.name;
    userNames_.clear();
    for (const AppUser& u : users)
        if (u.id) userNames_[*u.id] = u.name;
    // Cleared only after a successful read, so the deferred first load and the spinner logic see
    // the real state.
    loading_ = false;
    rebuild();
}

QString SalesHistoryScreen::productName(std::int64_t id) const {
    return productNames_.value(id, QStringLiteral("Unknown product"));
}

// Rebuilds every card from groups_. It is called after each load, including the reload that
// follows a void.
void SalesHistoryScreen::rebuild() {
    if (groups_.isEmpty()) {
        body_->setCurrentWidget(emptyLabel_);
        return;
    }
    // The list goes into the scroll area first and is filled while hidden: every card is then
    // styled once, in place, instead of again when a finished tree is moved in. The styles of
    // the cards' parts are one sheet here rather than one parsed per widget.
    auto* list = new QWidget;
    list->setObjectName(QStringLiteral("historyList"));
    list->setStyleSheet(
        QStringLiteral("QLabel#cardHeader { color: %1; font-size: 12px; }"
                       "QLabel#cardTotal { color: %2; font-weight: bold; font-size: 15px; }"
                       "QFrame#saleCard[allVoided=\"true\"] QLabel#cardTotal { color: %1; }"
                       "QFrame#cardDivider { background: %3; border: none; }"
                       "QWidget#saleLine[voided=\"true\"] QLabel#lineName,"
                       " QWidget#saleLine[voided=\"true\"] QLabel#lineAmount { color: %1; }"
                       "QLabel#voidReason { color: %4; font-size: 12px; }"
                       "QToolButton#voidButton { color: %4; border: 1px solid %4; border-radius: 14px; "
                       "background: transparent; font-size: 15px; }")
            .arg(pos::cssColour(pos::kMutedText), pos::cssColour(pos::kAccent),
                 pos::cssColour(pos::kBorder), pos::cssColour(pos::kRed)));
    // The scroll position is read before the old list is removed, because removing it resets the
    // bar.
    const int keep = scroll_->verticalScrollBar()->value();
    // The old list goes later, not now: a void button inside it may be the caller.
    if (QWidget* old = scroll_->takeWidget()) old->deleteLater();
    scroll_->setWidget(list);
    list->hide();
    auto* v = new QVBoxLayout(list);
    v->setContentsMargins(14, 12, 14, 12);
    v->setSpacing(10);
    // Cards follow groups_ order, which is the order getSales returned the lines in.
    for (const SaleGroup& g : groups_) v->addWidget(buildCard(g, list));
    v->addStretch();
    list->show();
    body_->setCurrentWidget(scroll_);
    // Back to the same place once the new list has its height.
    list->adjustSize();
    // The new list is sized to at least the viewport now, rather than at the next layout pass, so
    // the saved scroll value can be reached at once.
    scroll_->widget()->resize(scroll_->viewport()->width(),
                              qMax(scroll_->viewport()->height(), list->sizeHint().height()));
    scroll_->verticalScrollBar()->setValue(keep);
}

QWidget* SalesHistoryScreen::buildCard(const SaleGroup& group, QWidget* parent) {
    const SaleRecord& first = group.rows.first();
    bool allVoided = true;
    for (const SaleRecord& r : group.rows)
        if (!r.voided) allVoided = false;
    // The list holds the newest line first; the charge reads a checkout's lines in the order
    // the till added them.
    QList<SaleRecord> stored(group.rows.crbegin(), group.rows.crend());
    // The card total is what the checkout still charges after its voided lines, computed from the
    // lines in till order.
    const ChargeCents total = remainingCharge(stored).cents();
    QList<ChargeCents> shown = shownShares(stored);
    // Reversed back so that shown.at(i) matches group.rows.at(i) in the loop below.
    std::reverse(shown.begin(), shown.end());
    auto* card = new QFrame(parent);
    card->setObjectName(QStringLiteral("saleCard"));
    card->setProperty("allVoided", allVoided);
    // A fully voided checkout gets a 2px red border; otherwise the border is 1px in the border
    // colour.
    card->setStyleSheet(QStringLiteral("QFrame#saleCard { background: %1; border: %2px solid %3; "
                                       "border-radius: 14px; } QLabel { background: transparent; }")
                            .arg(pos::cssColour(pos::kCard), allVoided ? QStringLiteral("2") : QStringLiteral("1"),
                                 pos::cssColour(allVoided ? pos::kRed : pos::kBorder)));
    auto* v = new QVBoxLayout(card);
    v->setContentsMargins(14, 10, 14, 10);
    v->setSpacing(6);

    auto* headerRow = new QHBoxLayout;
    const QString time = printing::PrintService::formatDate(QDateTime::fromMSecsSinceEpoch(first.timestamp));
    QString headerText = paymentName(first.ecocashCode) + QStringLiteral(" \u00B7 ") + time;
    // With no cashier filter the list mixes cashiers, so the header starts with the cashier's
    // name.
    if (!cashierFilter_)
        headerText = userNames_.value(first.cashierId, QStringLiteral("Unknown")) +
                     QStringLiteral(" \u00B7 ") + headerText;
    // The reference comes from the group id when there is one, else from the sale uuid, else from
    // an empty string.
    headerText += QStringLiteral(" \u00B7 Ref ") +
                  receiptReference(first.saleGroupId && !first.saleGroupId->isEmpty()
                                       ? *first.saleGroupId
                                       : first.saleUuid.value_or(QString()));
    auto* header = new QLabel(card);
    header->setObjectName(QStringLiteral("cardHeader"));
    // An ignored horizontal size policy keeps a long header from widening the card. The tooltip
    // and the fullText property keep the whole text.
    header->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    header->setToolTip(headerText);
    header->setText(headerText);
    header->setProperty("fullText", headerText);
    auto* amount = new QLabel(card);
    amount->setObjectName(QStringLiteral("cardTotal"));
    const QString totalText = chargeText(first.currencyUsed, total);
    // The plainText properties keep each label's unformatted text, since the shown text may carry
    // strikeout markup.
    amount->setProperty("plainText", totalText);
    amount->setText(allVoided ? struck(totalText) : totalText.toHtmlEscaped());
    const bool returned = isReturnCheckout(group);
    card->setProperty("returnCheckout", returned);
    // The RETURN mark goes before the header, on the left.
    if (returned) headerRow->addWidget(makeReturnMark(card));
    headerRow->addWidget(header, 1);
    headerRow->addWidget(amount);
    v->addLayout(headerRow);
    auto* divider = new QFrame(card);
    divider->setObjectName(QStringLiteral("cardDivider"));
    divider->setFixedHeight(1);
    v->addWidget(divider);

    for (qsizetype i = 0; i < group.rows.size(); ++i) {
        const SaleRecord& r = group.rows.at(i);
        auto* line = new QWidget(card);
        line->setObjectName(QStringLiteral("saleLine"));
        // The voided property drives the muted colour set in the list's style sheet.
        line->setProperty("voided", r.voided);
        auto* h = new QHBoxLayout(line);
        h->setContentsMargins(0, 0, 0, 0);
        auto* left = new QVBoxLayout;
        left->setSpacing(1);
        const QString nameText = lineText(productName(r.productId), r);
        auto* name = new QLabel(r.voided ? struck(nameText) : nameText.toHtmlEscaped(), line);
        name->setObjectName(QStringLiteral("lineName"));
        name->setProperty("plainText", nameText);
        left->addWidget(name);
        if (r.voided) {
            auto* reason = new QLabel(QStringLiteral("Voided: ") + r.voidReason.value_or(QString()), line);
            reason->setObjectName(QStringLiteral("voidReason"));
            reason->setTextFormat(Qt::PlainText);
            left->addWidget(reason);
        }
        h->addLayout(left, 1);
        const QString amountText = chargeText(r.currencyUsed, shown.at(i));
        auto* lineAmount = new QLabel(r.voided ? struck(amountText) : amountText.toHtmlEscaped(), line);
        lineAmount->setObjectName(QStringLiteral("lineAmount"));
        lineAmount->setProperty("plainText", amountText);
        h->addWidget(lineAmount);
        // A return line cannot be voided.
        if (!r.voided && r.qty > 0) {
            auto* voidButton = new QToolButton(line);
            voidButton->setObjectName(QStringLiteral("voidButton"));
            voidButton->setText(QStringLiteral("\u2298"));
            voidButton->setToolTip(QStringLiteral("Void this item"));
            voidButton->setAccessibleName(QStringLiteral("Void this item"));
            voidButton->setFixedSize(28, 28);
            // The row is copied so the handler does not depend on groups_, which a reload
            // replaces.
            const SaleRecord row = r;
            connect(voidButton, &QToolButton::clicked, this, [this, row] { voidSale(row); });
            h->addWidget(voidButton);
        } else {
            // Keeps amounts aligned with lines that do have a void button.
            h->addSpacing(28 + h->spacing());
        }
        v->addWidget(line);
    }
    auto* reprintRow = new QHBoxLayout;
    reprintRow->addStretch();
    // The return button, when there is one, sits before the reprint button.
    addReturnButton(group, reprintRow, card);
    auto* reprint = new QPushButton(QStringLiteral("Reprint receipt"), card);
    reprint->setObjectName(QStringLiteral("reprintButton"));
    reprint->setProperty("variant", QStringLiteral("text"));
    reprint->setAutoDefault(false);
    reprint->setCursor(Qt::PointingHandCursor);
    reprintRow->addWidget(reprint);
    v->addLayout(reprintRow);
    // The group is copied into the handler for the same reason as the row above.
    connect(reprint, &QPushButton::clicked, this,
            guarded(this, [this, group] { reprintReceipt(group); }));
    return card;
}

// The acting user is the filtered cashier, else the administrator. With neither, returns and finds
// do nothing.
std::optional<std::int64_t> SalesHistoryScreen::actingUserId() const {
    if (cashierFilter_) return cashierFilter_;
    const std::optional<AppUser> admin = DatabaseHelper::instance().getAdminUser();
    return admin ? admin->id : std::nullopt;
}

void SalesHistoryScreen::addReturnButton(const SaleGroup& group, QHBoxLayout* row, QWidget* card) {
    bool returnable = false;
    // A checkout is returnable while at least one line sold goods and is not voided.
    for (const SaleRecord& r : group.rows) returnable = returnable || (r.qty > 0 && !r.voided);
    if (!returnable) return;
    auto* button = new QPushButton(QStringLiteral("Return items"), card);
    button->setObjectName(QStringLiteral("returnButton"));
    button->setProperty("variant", QStringLiteral("text"));
    button->setAutoDefault(false);
    button->setCursor(Qt::PointingHandCursor);
    row->addWidget(button);
    connect(button, &QPushButton::clicked, this, guarded(this, [this, group] { returnItems(group); }));
}

void SalesHistoryScreen::returnItems(const SaleGroup& group) {
    if (group.rows.isEmpty()) return;
    const std::optional<std::int64_t> user = actingUserId();
    if (!user) return;
    QPointer<SalesHistoryScreen> self(this);
    // The list reloads only when a return was recorded and the screen still exists.
    if (returnItemsOf(this, group.rows.first(), *user) && self) loadData();
}

void SalesHistoryScreen::findSaleToReturn() {
    const std::optional<std::int64_t> user = actingUserId();
    if (!user) return;
    QPointer<SalesHistoryScreen> self(this);
    if (findSaleAndReturn(this, *user) && self) loadData();
}

void SalesHistoryScreen::reprintReceipt(const SaleGroup& group) {
    if (group.rows.isEmpty()) return;
    // A cashier reprints only their own sales.
    if (cashierFilter_ && group.rows.first().cashierId != *cashierFilter_) return;
    // The reprint is stamped with the current clock time, passed to reprintInputs alongside the
    // sale lines.
    const std::int64_t now = clockNowMs();
    ReceiptInputs inputs;
    BusinessSettings settings;
    try {
        DatabaseHelper& store = DatabaseHelper::instance();
        inputs = reprintInputs(store, group.rows, QDateTime::fromMSecsSinceEpoch(now));
        settings = store.getBusinessSettings();
    } catch (const std::exception&) {
        showSnack(this, QStringLiteral("Could not read the sale"), SnackKind::Error);
        return;
    }
    // Reaches this point only when both the sale and the settings were read.
    offerReceipt(this, settings, inputs, QStringLiteral("Reprint receipt"));
}

// Asks for a reason, then for approval, then voids in the store, and reloads after a success. Each
// dialog can delete the screen, so self is checked after each one.
void SalesHistoryScreen::voidSale(const SaleRecord& row) {
    QPointer<SalesHistoryScreen> self(this);
    // Builds the text used in both the dialog and the approval request, such as "Bread x3", with
    // "Product" when the name is unknown.
    const QString what = productNames_.value(row.productId, QStringLiteral("Product")) +
                         QStringLiteral(" x") + QString::number(row.qty);
    const std::optional<QString> reason = askVoidReason(this, what);
    // A line with no sale uuid cannot be addressed in the store, so nothing is voided even after a
    // reason was given.
    if (!self || !reason || !row.saleUuid || row.saleUuid->isEmpty()) return;
    // A cancelled or refused approval stops the void. Otherwise the approver's name is recorded
    // with it.
    const std::optional<QString> approvedBy =
        requestApproval(this, cashierFilter_, QStringLiteral("Void ") + what);
    if (!self || !approvedBy) return;
    try {
        auto& store = DatabaseHelper::instance();
        // A cashier sees their own sales; the whole list is the administrator's. The journal
        // keeps the name as it is now.
        const std::optional<AppUser> user =
            cashierFilter_ ? store.getUserById(*cashierFilter_) : store.getAdminUser();
        store.voidSale(*row.saleUuid, *reason, VoidBy{user ? user->name : QString(), *approvedBy, {}});
    } catch (const db::VoidRefused& e) {
        // A refusal carries its own message and stays on screen for the longer import-failure
        // duration.
        showSnack(this, QString::fromStdString(e.what()), SnackKind::Error, kSnackImportFailureMs);
        return;
    } catch (const std::exception&) {
        // The store rolled the void back; the row stays as it was.
        showSnack(this, QStringLiteral("Could not void the item"), SnackKind::Error);
        return;
    }
    if (!self) return;
    showSnack(this, QStringLiteral("Item voided, stock restored"), SnackKind::Info, kSnackDefaultMs);
    // Reloads so the line shows as struck, and the card total drops by that line's share.
    loadData();
}

}  // namespace kestrava
