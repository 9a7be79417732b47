/*
 * Shows one supplier's account on a two-page stack: a loading page until the supplier, its entries
 * and the exchange rates have been read, then a page with a header card, purchase and payment
 * buttons, and a history list. loadData reads everything from DatabaseHelper into member copies,
 * and refresh redraws every widget from those copies. Each action (record a purchase or payment,
 * delete an entry, edit or delete the supplier) asks through a dialog, writes through
 * DatabaseHelper inside tryStore, then calls loadData again rather than patching the copies. Each
 * action keeps a QPointer to the screen and rechecks it, and supplier_, after its dialog returns.
 */
#include "app/screens/supplier_detail_screen.h"

#include "app/db/database_helper.h"
#include "app/screens/ledger_list.h"
#include "app/screens/ledger_widgets.h"
#include "app/ui/dialogs/ledger_dialogs.h"
#include "app/ui/guard.h"
#include "app/ui/navigation.h"
#include "app/ui/pos_style.h"
#include "app/ui/snackbar.h"
#include "app/ui/widgets.h"
#include "app/utils/credit_aging.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <exception>

namespace kestrava {

namespace {

// "Label ........ value" inside the header card.
QWidget* detailLine(const QString& label, QLabel** value, QWidget* parent) {
    // The value label goes back through the out-parameter so the caller can fill it in later; both
    // labels are children of row, which is parented to parent.
    auto* row = new QWidget(parent);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    auto* name = new QLabel(label, row);
    name->setStyleSheet(QStringLiteral("color: %1;").arg(pos::cssColour(pos::kMutedText)));
    *value = new QLabel(row);
    (*value)->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    (*value)->setStyleSheet(QStringLiteral("font-weight: 600;"));
    h->addWidget(name);
    // The stretch pushes the value to the right edge, with the label on the left.
    h->addStretch();
    h->addWidget(*value);
    return row;
}

}  // namespace

// Both pages are built before any data exists; until loadData succeeds, supplierId_ is all the
// screen knows.
SupplierDetailScreen::SupplierDetailScreen(std::int64_t supplierId, QWidget* parent)
    : Screen(parent), supplierId_(supplierId) {
    setObjectName(QStringLiteral("SupplierDetailScreen"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    editButton_ = titleBarButton(LedgerIconKind::Edit, QStringLiteral("Edit"), this);
    deleteButton_ = titleBarButton(LedgerIconKind::Bin, QStringLiteral("Delete"), this);
    QFrame* bar = makeTitleBar(QStringLiteral("Supplier"), this, {editButton_, deleteButton_});
    // The title label is found by object name inside the bar that makeTitleBar built; refresh
    // writes the supplier's name into it.
    title_ = bar->findChild<QLabel*>(QStringLiteral("screenTitle"));
    root->addWidget(bar);
    // Edit and delete stay hidden until refresh has a supplier for them to act on.
    editButton_->hide();
    deleteButton_->hide();

    body_ = new QStackedWidget(this);
    root->addWidget(body_, 1);
    // Index 0 is the loading page and index 1, added below, is the account page; refresh switches
    // by these indexes, so the order of the addWidget calls matters.
    body_->addWidget(pos::makeLoadingPage(body_));

    auto* page = new QWidget(body_);
    auto* columns = new QHBoxLayout(page);
    columns->setContentsMargins(16, 16, 16, 0);
    columns->setSpacing(18);

    auto* leftPanel = new QWidget(page);
    auto* left = new QVBoxLayout(leftPanel);
    left->setContentsMargins(0, 0, 0, 16);
    left->setSpacing(12);
    card_ = new LedgerCard(QString(), leftPanel);
    card_->body()->addSpacing(4);
    card_->body()->addWidget(dividerLine(card_));
    card_->body()->addWidget(
        detailLine(QStringLiteral("Total purchased"), &totalPurchased_, card_));
    card_->body()->addWidget(detailLine(QStringLiteral("Last purchase"), &lastPurchase_, card_));
    // The whole phone row is kept so refresh can hide the label and the value together when no
    // phone is stored.
    phoneRow_ = detailLine(QStringLiteral("Phone"), &phone_, card_);
    card_->body()->addWidget(phoneRow_);
    notes_ = new QLabel(card_);
    notes_->setObjectName(QStringLiteral("notes"));
    notes_->setWordWrap(true);
    // Notes are shown as plain text, so whatever was typed is never read as markup.
    notes_->setTextFormat(Qt::PlainText);
    notes_->setStyleSheet(QStringLiteral("color: %1;").arg(pos::cssColour(pos::kMutedText)));
    card_->body()->addWidget(notes_);
    // These labels were created inside detailLine, so their object names can only be set here,
    // after the calls.
    totalPurchased_->setObjectName(QStringLiteral("totalPurchased"));
    lastPurchase_->setObjectName(QStringLiteral("lastPurchase"));
    phone_->setObjectName(QStringLiteral("phone"));
    left->addWidget(card_);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    auto* purchase = new QPushButton(QStringLiteral("Record purchase"), leftPanel);
    purchase->setObjectName(QStringLiteral("recordPurchase"));
    purchase->setMinimumHeight(44);
    auto* payment = new QPushButton(QStringLiteral("Record payment"), leftPanel);
    payment->setObjectName(QStringLiteral("recordPayment"));
    payment->setProperty("variant", QStringLiteral("outlined"));
    payment->setMinimumHeight(44);
    buttons->addWidget(purchase, 1);
    buttons->addWidget(payment, 1);
    left->addLayout(buttons);
    left->addStretch();
    leftPanel->setMinimumWidth(320);
    leftPanel->setMaximumWidth(420);
    columns->addWidget(leftPanel, 2);

    // The history column has its own stack: refresh shows index 0, the list, when there are
    // entries and index 1 when there are none.
    const LedgerHistoryColumn history = makeLedgerHistoryColumn(page);
    historyStack_ = history.stack;
    history_ = history.list;
    columns->addLayout(history.layout, 3);
    body_->addWidget(page);

    connect(purchase, &QPushButton::clicked, this, guarded(this, [this] { recordPurchase(); }));
    connect(payment, &QPushButton::clicked, this, guarded(this, [this] { recordPayment(); }));
    connect(editButton_, &QToolButton::clicked, this, guarded(this, [this] { editSupplier(); }));
    connect(deleteButton_, &QToolButton::clicked, this,
            guarded(this, [this] { deleteSupplier(); }));
    // The row index from deleteTapped lines up with entries_, because refresh builds one list row
    // per entry in the same order.
    connect(history_, &LedgerListView::deleteTapped, this,
            [this](int row) { runGuarded(this, [&] { deleteEntry(row); }); });

    // Loading waits for the next pass of the event loop, after the constructor returns; the
    // loading_ check skips it if a loadData call has already succeeded by then.
    QTimer::singleShot(0, this, guarded(this, [this] {
                           if (loading_) loadData();
                       }));
}

// All three reads go into locals, and the members are assigned only after every read succeeds, so
// a failed read leaves the previous supplier, entries, rates and page untouched rather than half
// updated.
void SupplierDetailScreen::loadData() {
    std::optional<Supplier> supplier;
    QList<SupplierEntry> entries;
    RatesMap rates;
    try {
        DatabaseHelper& store = DatabaseHelper::instance();
        supplier = store.getSupplier(supplierId_);
        entries = store.getSupplierEntries(supplierId_);
        rates = store.ratesMap();
    } catch (const std::exception&) {
        // loading_ is left as it was, so when the first load fails the loading page stays up.
        showSnack(this, QStringLiteral("Could not load this supplier"), SnackKind::Error);
        return;
    }
    supplier_ = std::move(supplier);
    entries_ = std::move(entries);
    rates_ = std::move(rates);
    loading_ = false;
    refresh();
}

// Sums signedUsd over every entry; refresh reads a positive total as money owed to the supplier
// and a negative one as overpaid.
double SupplierDetailScreen::owed() const {
    double total = 0.0;
    for (const SupplierEntry& e : entries_) total += e.signedUsd();
    return total;
}

void SupplierDetailScreen::refresh() {
    // When getSupplier returned nothing, the screen stays on, or goes back to, the loading page,
    // and the edit and delete buttons keep whatever visibility they had.
    if (!supplier_) {
        body_->setCurrentIndex(0);
        return;
    }
    title_->setText(supplier_->name);
    editButton_->show();
    deleteButton_->show();

    const double amount = owed();
    // A total within kOwingThreshold of zero counts as paid up, so tiny leftovers from summing
    // doubles don't show as a debt; overpaid also needs centsSign to report a negative amount.
    const bool isOwed = amount > kOwingThreshold;
    const bool overpaid = amount < -kOwingThreshold && centsSign(amount) < 0;
    card_->setHeading(isOwed     ? QStringLiteral("YOU OWE")
                      : overpaid ? QStringLiteral("OVERPAID")
                                 : QStringLiteral("PAID UP"));
    // The figure is always the absolute amount, and the heading gives the direction; paid up and
    // overpaid are both shown in green.
    card_->setFigure(usdCents(std::abs(amount)), isOwed ? pos::kRed : pos::kGreen);
    card_->setLine(QString(), pos::kMutedText);

    // Only purchase entries add to purchased, and payments are skipped; last keeps the first
    // purchase met while walking entries_ in order.
    double purchased = 0.0;
    const SupplierEntry* last = nullptr;
    for (const SupplierEntry& e : entries_) {
        if (e.type != QLatin1String(kEntryPurchase)) continue;
        purchased += e.amountUsd;
        if (!last) last = &e;  // newest first
    }
    totalPurchased_->setText(usdCents(purchased));
    // When there is no purchase, an em dash fills the value.
    lastPurchase_->setText(last ? ledgerDate(last->timestamp) + QStringLiteral(" \u00B7 ") +
                                      usdCents(last->amountUsd)
                                : QStringLiteral("\u2014"));
    phone_->setText(supplier_->phone);
    phoneRow_->setVisible(!supplier_->phone.isEmpty());
    notes_->setText(supplier_->notes);
    notes_->setVisible(!supplier_->notes.isEmpty());

    QVector<LedgerRow> rows;
    rows.reserve(entries_.size());
    for (const SupplierEntry& e : entries_) {
        const bool isPurchase = e.type == QLatin1String(kEntryPurchase);
        LedgerRow row;
        row.title = isPurchase ? QStringLiteral("Purchase") : QStringLiteral("Payment");
        row.titleColour = isPurchase ? pos::kOrange : pos::kGreen;
        row.body = e.description.simplified();
        row.caption = ledgerDate(e.timestamp);
        // Purchases are prefixed with + and payments with kLedgerMinus; entryAmountText builds the
        // figure from the USD amount, the currency used and the rate.
        row.amount = (isPurchase ? QStringLiteral("+") : kLedgerMinus) + QLatin1Char(' ') +
                     entryAmountText(e.amountUsd, e.currencyUsed, e.rate);
        row.amountColour = row.titleColour;
        row.deletable = true;
        rows.push_back(std::move(row));
    }
    history_->rows()->setRows(std::move(rows));
    // Shows the empty-history page when there are no entries, and the list otherwise.
    historyStack_->setCurrentIndex(entries_.isEmpty() ? 1 : 0);
    body_->setCurrentIndex(1);
}

void SupplierDetailScreen::recordPurchase() {
    if (!supplier_) return;
    QPointer<SupplierDetailScreen> self(this);
    LedgerEntryOptions options;
    // A purchase needs a description, which may run over several lines, and the dialog also asks
    // how much was paid at the time.
    options.descriptionRequired = true;
    options.multilineDescription = true;
    options.askPaidNow = true;
    const auto input = showLedgerEntryDialog(
        this, QStringLiteral("Items & prices \u2014 e.g. \"Rice 10kg x5 @ $12\""), rates_,
        QStringLiteral("Record purchase"), QStringLiteral("Purchase from ") + supplier_->name,
        options);
    // The dialog returns after the screen may have been destroyed or supplier_ cleared by a
    // reload, so all three are checked before anything is built.
    if (!self || !input || !supplier_) return;
    const SupplierEntry purchase{std::nullopt,       supplierId_,     kEntryPurchase,
                                 input->amountUsd,   input->currency, input->rate,
                                 input->description, std::nullopt,    input->timestamp};
    std::optional<DatabaseHelper::SupplierPayment> paidNow;
    // A payment is attached only for a positive amount paid now; it reuses the purchase's
    // currency, rate and timestamp, and both go to the store in one call.
    if (input->paidNowUsd > 0)
        paidNow = DatabaseHelper::SupplierPayment{*supplier_,
                                                  input->paidNowUsd,
                                                  input->currency,
                                                  input->rate,
                                                  QStringLiteral("Paid at time of purchase"),
                                                  input->timestamp};
    if (!tryStore(
            this, QStringLiteral("Could not save the purchase \u2014 nothing was recorded"), [&] {
                DatabaseHelper::instance().insertSupplierPurchaseWithPayment(purchase, paidNow);
            }))
        return;
    // Reloading from the store brings the owed figure, the totals and the history up to date with
    // what was saved.
    loadData();
}

void SupplierDetailScreen::recordPayment() {
    if (!supplier_) return;
    QPointer<SupplierDetailScreen> self(this);
    const auto input = showLedgerEntryDialog(
        this, QStringLiteral("Note (optional) \u2014 e.g. bank transfer, cash"), rates_,
        QStringLiteral("Record payment"), QStringLiteral("Payment to ") + supplier_->name);
    if (!self || !input || !supplier_) return;
    const DatabaseHelper::SupplierPayment payment{*supplier_,         input->amountUsd,
                                                  input->currency,    input->rate,
                                                  input->description, input->timestamp};
    // When tryStore returns false, nothing is reloaded and the screen keeps the data it had
    // before.
    if (!tryStore(this, QStringLiteral("Could not save the payment \u2014 nothing was recorded"),
                  [&] { DatabaseHelper::instance().insertSupplierPayment(payment); }))
        return;
    loadData();
    // The success snack is shown only if the screen still exists after the reload.
    if (self)
        showSnack(this, QStringLiteral("Payment recorded \u2014 also added to Expenses"),
                  SnackKind::Success, kSnackDefaultMs);
}

void SupplierDetailScreen::deleteEntry(int row) {
    // Out-of-range rows are ignored; the entry is copied before the dialog, so a reload while it
    // is open can't change which entry gets deleted.
    if (row < 0 || row >= entries_.size()) return;
    const SupplierEntry entry = entries_.at(row);
    QPointer<SupplierDetailScreen> self(this);
    // The warning depends on the type: deleting a payment also removes its expense, while deleting
    // anything else changes the amount owed.
    const QString text =
        entry.type == QLatin1String(kEntryPayment)
            ? QStringLiteral(
                  "Use this to correct a mistake. The matching expense will be removed too.")
            : QStringLiteral(
                  "Use this to correct a mistake. The amount owed will be recalculated.");
    if (!confirmDialog(this, QStringLiteral("Delete this entry?"), text, QStringLiteral("Delete"),
                       true))
        return;
    // Stops if the screen was destroyed while the confirmation dialog was open.
    if (!self) return;
    if (!tryStore(this, QStringLiteral("Could not delete the entry"),
                  [&] { DatabaseHelper::instance().deleteSupplierEntry(entry); }))
        return;
    loadData();
}

void SupplierDetailScreen::editSupplier() {
    if (!supplier_) return;
    QPointer<SupplierDetailScreen> self(this);
    const auto input = promptContactDetails(this, QStringLiteral("Edit Supplier"),
                                            {supplier_->name, supplier_->phone, supplier_->notes});
    if (!self || !input || !supplier_) return;
    // Copies the stored supplier and overwrites only the name, phone and notes, so every other
    // field keeps its stored value.
    Supplier updated = *supplier_;
    updated.name = input->name;
    updated.phone = input->phone;
    updated.notes = input->notes;
    if (!tryStore(this, QStringLiteral("Could not save the supplier"),
                  [&] { DatabaseHelper::instance().updateSupplier(updated); }))
        return;
    loadData();
}

void SupplierDetailScreen::deleteSupplier() {
    if (!supplier_) return;
    QPointer<SupplierDetailScreen> self(this);
    if (!confirmDialog(this, QStringLiteral("Delete supplier?"),
                       QStringLiteral("Remove ") + supplier_->name +
                           QStringLiteral(". Only possible when there is no history."),
                       QStringLiteral("Delete"), true))
        return;
    if (!self) return;
    bool deleted = false;
    // deleteSupplierIfEmpty reports whether it removed the supplier; a false result without an
    // exception means the supplier still has history.
    if (!tryStore(this, QStringLiteral("Could not delete the supplier"),
                  [&] { deleted = DatabaseHelper::instance().deleteSupplierIfEmpty(supplierId_); }))
        return;
    if (deleted) {
        // The supplier no longer exists, so the screen closes itself instead of reloading.
        popScreen(this);
        return;
    }
    showSnack(this, QStringLiteral("This supplier has history, so it can't be deleted"),
              SnackKind::Warning, kSnackDefaultMs);
}

}  // namespace kestrava
