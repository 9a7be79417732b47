/*
 * Shows one supplier's account on top of AccountScreen, which is set up by the policy built here
 * and calls back into the overrides. readAccount fetches the supplier and its entries, and hands
 * back a callable that installs them. fillCard and historyRows then draw from supplier_ and
 * entries_. removalOf maps a history row back to its entry by the same index. Purchases and
 * payments are written inside a writeAndReload callback, with a message for when the write fails.
 */
#include "app/screens/ledgers/suppliers/supplier_detail_screen.h"

#include "app/db/database_helper.h"
#include "app/screens/ledgers/ledger_list.h"
#include "app/screens/ledgers/ledger_widgets.h"
#include "app/ui/dialogs/ledger_dialogs.h"
#include "app/ui/theme/pos_style.h"
#include "app/ui/snackbar.h"
#include "app/ui/widgets/widgets.h"
#include "app/utils/ledger/credit_aging.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>

#include <cmath>

namespace kestrava {

namespace {

// "Label ........ value" inside the header card.
QWidget* detailLine(const QString& label, QLabel** value, QWidget* parent) {
    // Builds a full-width row and hands its right-hand label back through value, so the caller can
    // keep that label and set its text later. The stretch pushes the value to the right edge.
    auto* row = new QWidget(parent);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    auto* name = new QLabel(label, row);
    name->setStyleSheet(QStringLiteral("color: %1;").arg(pos::cssColour(pos::kMutedText)));
    *value = new QLabel(row);
    (*value)->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    (*value)->setStyleSheet(QStringLiteral("font-weight: 600;"));
    h->addWidget(name);
    h->addStretch();
    h->addWidget(*value);
    return row;
}

// Supplies the texts and failure messages AccountScreen shows for a supplier. The header routes
// the two entry actions to recordPurchase and recordPayment through firstEntry and secondEntry.
AccountPolicy supplierPolicy() {
    AccountPolicy p;
    p.screenName = QStringLiteral("SupplierDetailScreen");
    p.title = QStringLiteral("Supplier");
    p.firstEntry = {QStringLiteral("Record purchase"), QStringLiteral("recordPurchase")};
    p.secondEntry = {QStringLiteral("Record payment"), QStringLiteral("recordPayment")};
    p.loadFailure = QStringLiteral("Could not load this supplier");
    p.editTitle = QStringLiteral("Edit Supplier");
    p.notesHint = supplierNotesHint();
    p.saveFailure = QStringLiteral("Could not save the supplier");
    p.deleteTitle = QStringLiteral("Delete supplier?");
    p.deleteRule = QStringLiteral(". Only possible when there is no history.");
    p.deleteFailure = QStringLiteral("Could not delete the supplier");
    p.hasHistory = QStringLiteral("This supplier has history, so it can't be deleted");
    return p;
}

}  // namespace

SupplierDetailScreen::SupplierDetailScreen(std::int64_t supplierId, QWidget* parent)
    : AccountScreen(supplierPolicy(), parent), supplierId_(supplierId) {
    // The base class has already built the header card, so the purchase details go below it. The
    // phone row is kept so fillCard can hide it.
    LedgerCard* card = headerCard();
    cardBody()->addSpacing(4);
    cardBody()->addWidget(dividerLine(card));
    cardBody()->addWidget(detailLine(QStringLiteral("Total purchased"), &totalPurchased_, card));
    cardBody()->addWidget(detailLine(QStringLiteral("Last purchase"), &lastPurchase_, card));
    phoneRow_ = detailLine(QStringLiteral("Phone"), &phone_, card);
    cardBody()->addWidget(phoneRow_);
    notes_ = makeNotesLabel(card);
    cardBody()->addWidget(notes_);
    totalPurchased_->setObjectName(QStringLiteral("totalPurchased"));
    lastPurchase_->setObjectName(QStringLiteral("lastPurchase"));
    phone_->setObjectName(QStringLiteral("phone"));
}

// Only reads here: supplier_ and entries_ stay untouched until the returned callable runs, so the
// caller decides when the new data replaces the old. The lambda moves its captures out, so it
// fills the members properly only the first time it runs.
std::function<void()> SupplierDetailScreen::readAccount(DatabaseHelper& store) {
    auto supplier = store.getSupplier(supplierId_);
    auto entries = store.getSupplierEntries(supplierId_);
    return [this, supplier = std::move(supplier), entries = std::move(entries)]() mutable {
        supplier_ = std::move(supplier);
        entries_ = std::move(entries);
    };
}

// Null until a read has produced a supplier.
const Party* SupplierDetailScreen::party() const {
    return supplier_ ? &*supplier_ : nullptr;
}

// Sums every entry's signed amount, and fillCard shows a total above kOwingThreshold as owed. For
// example, signed amounts of +100 and -40 give 60, shown under YOU OWE.
double SupplierDetailScreen::owed() const {
    double total = 0.0;
    for (const SupplierEntry& e : entries_) total += e.signedUsd();
    return total;
}

void SupplierDetailScreen::fillCard() {
    LedgerCard* card = headerCard();
    const double amount = owed();
    const bool isOwed = amount > kOwingThreshold;
    // Overpaid needs both the negative threshold and a negative centsSign. Anything else that is
    // not owed reads PAID UP.
    const bool overpaid = amount < -kOwingThreshold && centsSign(amount) < 0;
    card->setHeading(isOwed     ? QStringLiteral("YOU OWE")
                     : overpaid ? QStringLiteral("OVERPAID")
                                : QStringLiteral("PAID UP"));
    // The figure is always the magnitude. It is red only when owed, green for both overpaid and
    // paid up, and the line under it is cleared.
    card->setFigure(usdCents(std::abs(amount)), isOwed ? pos::kRed : pos::kGreen);
    card->setLine(QString(), pos::kMutedText);

    double purchased = 0.0;
    const SupplierEntry* last = nullptr;
    // Only purchase entries count toward the total. Later matches leave last alone, so it stays on
    // the first purchase met. With no purchase it stays null and an em dash is shown.
    for (const SupplierEntry& e : entries_) {
        if (e.type != QLatin1String(kEntryPurchase)) continue;
        purchased += e.amountUsd;
        if (!last) last = &e;  // newest first
    }
    totalPurchased_->setText(usdCents(purchased));
    lastPurchase_->setText(last ? ledgerDate(last->timestamp) + QStringLiteral(" \u00B7 ") +
                                      usdCents(last->amountUsd)
                                : QStringLiteral("\u2014"));
    phone_->setText(supplier_->phone);
    // Hides the whole phone row when the supplier has no number, instead of showing an empty
    // value.
    phoneRow_->setVisible(!supplier_->phone.isEmpty());
    showNotes(notes_, supplier_->notes);
}

// Builds one row per entry in entries_ order, so row i is entries_[i], which removalOf depends on.
QVector<LedgerRow> SupplierDetailScreen::historyRows() const {
    QVector<LedgerRow> rows;
    rows.reserve(entries_.size());
    for (const SupplierEntry& e : entries_) {
        // Shows any entry type other than purchase as a payment, with the minus prefix and in
        // green.
        const bool isPurchase = e.type == QLatin1String(kEntryPurchase);
        LedgerRow row;
        row.title = isPurchase ? QStringLiteral("Purchase") : QStringLiteral("Payment");
        row.titleColour = isPurchase ? pos::kOrange : pos::kGreen;
        row.body = e.description.simplified();
        row.caption = ledgerDate(e.timestamp);
        row.amount = (isPurchase ? QStringLiteral("+") : kLedgerMinus) + QLatin1Char(' ') +
                     entryAmountText(e.amountUsd, e.currencyUsed, e.rate);
        row.amountColour = row.titleColour;
        row.deletable = true;
        rows.push_back(std::move(row));
    }
    return rows;
}

void SupplierDetailScreen::recordPurchase() {
    LedgerEntryOptions options;
    // A purchase needs a description of the items, which may run over several lines, and the
    // dialog also asks what was paid on the spot.
    options.descriptionRequired = true;
    options.multilineDescription = true;
    options.askPaidNow = true;
    const auto input =
        askEntry(QStringLiteral("Items & prices \u2014 e.g. \"Rice 10kg x5 @ $12\""),
                 QStringLiteral("Record purchase"), QStringLiteral("Purchase from "), options);
    // An empty result from askEntry ends here with nothing written.
    if (!input) return;
    const SupplierEntry purchase{std::nullopt,       supplierId_,     kEntryPurchase,
                                 input->amountUsd,   input->currency, input->rate,
                                 input->description, std::nullopt,    input->timestamp};
    std::optional<DatabaseHelper::SupplierPayment> paidNow;
    // Attaches a payment only when something was paid now. It shares the purchase's currency, rate
    // and timestamp and has a fixed description.
    if (input->paidNowUsd > 0)
        paidNow = DatabaseHelper::SupplierPayment{*supplier_,
                                                  input->paidNowUsd,
                                                  input->currency,
                                                  input->rate,
                                                  QStringLiteral("Paid at time of purchase"),
                                                  input->timestamp};
    writeAndReload(QStringLiteral("Could not save the purchase \u2014 nothing was recorded"),
                   [&](DatabaseHelper& store) {
                       // Writes the purchase and its optional payment in a single store call.
                       store.insertSupplierPurchaseWithPayment(purchase, paidNow);
                   });
}

void SupplierDetailScreen::recordPayment() {
    const auto input = askEntry(QStringLiteral("Note (optional) \u2014 e.g. bank transfer, cash"),
                                QStringLiteral("Record payment"), QStringLiteral("Payment to "),
                                {});
    if (!input) return;
    const DatabaseHelper::SupplierPayment payment{*supplier_,         input->amountUsd,
                                                  input->currency,    input->rate,
                                                  input->description, input->timestamp};
    // The QPointer turns null if this screen is destroyed during the write and reload. The snack
    // is shown only when the write succeeded and the screen still exists.
    QPointer<SupplierDetailScreen> self(this);
    if (!writeAndReload(
            QStringLiteral("Could not save the payment \u2014 nothing was recorded"),
            [&](DatabaseHelper& store) { store.insertSupplierPayment(payment); }))
        return;
    if (self)
        showSnack(this, QStringLiteral("Payment recorded \u2014 also added to Expenses"),
                  SnackKind::Success, kSnackDefaultMs);
}

std::optional<AccountScreen::EntryRemoval> SupplierDetailScreen::removalOf(int row) const {
    // Rows outside entries_ give no removal.
    if (row < 0 || row >= entries_.size()) return std::nullopt;
    // Copies the entry into the delete callback, so the deletion targets this entry even after a
    // reload replaces entries_.
    const SupplierEntry entry = entries_.at(row);
    // Deleting a payment warns that its matching expense goes too. Every other entry warns that
    // the amount owed is recalculated.
    const QString text =
        entry.type == QLatin1String(kEntryPayment)
            ? QStringLiteral(
                  "Use this to correct a mistake. The matching expense will be removed too.")
            : QStringLiteral(
                  "Use this to correct a mistake. The amount owed will be recalculated.");
    return EntryRemoval{text, [entry](DatabaseHelper& store) { store.deleteSupplierEntry(entry); }};
}

void SupplierDetailScreen::saveContact(DatabaseHelper& store, const Party& updated) {
    // Rebuilds a Supplier from the edited contact fields before updating it.
    store.updateSupplier(Supplier{updated});
}

bool SupplierDetailScreen::deleteIfEmpty(DatabaseHelper& store) {
    return store.deleteSupplierIfEmpty(supplierId_);
}

}  // namespace kestrava
