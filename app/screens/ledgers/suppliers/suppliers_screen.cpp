/*
 * Lists every supplier with what the shop owes them, below a summary card of the total owed.
 * loadData reads the supplier summaries into summaries_. refresh then turns them into list rows,
 * the card's figure and its line. A tapped row opens that supplier's detail screen by id. Adding a
 * supplier prompts for contact details, stores them, reloads the list and opens the new supplier.
 */
#include "app/screens/ledgers/suppliers/suppliers_screen.h"

#include "app/db/database_helper.h"
#include "app/platform/platform.h"
#include "app/screens/ledgers/ledger_list.h"
#include "app/screens/ledgers/ledger_widgets.h"
#include "app/ui/sharing/spreadsheet_actions.h"
#include "app/screens/ledgers/suppliers/supplier_detail_screen.h"
#include "app/ui/dialogs/ledger_dialogs.h"
#include "app/ui/dialogs/single_device_notice.h"
#include "app/ui/guard.h"
#include "app/ui/theme/pos_style.h"
#include "app/ui/snackbar.h"
#include "app/ui/widgets/widgets.h"
#include "app/utils/ledger/credit_aging.h"
#include "app/utils/ledger/ledger_format.h"

#include <QPointer>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <exception>

namespace kestrava {

LedgerRow supplierRow(const SupplierSummary& s) {
    LedgerRow row;
    row.title = s.supplier.name;
    row.caption = s.lastPurchase ? QStringLiteral("last purchase ") + ledgerDate(*s.lastPurchase)
                                 : QStringLiteral("No purchases yet");
    // Picks one of three amount texts. Owed is shown in red. Overpaid is shown as a positive
    // figure, but only when owed is below the negative threshold and centsSign is negative.
    // Anything else reads paid up.
    if (s.isOwing()) {
        row.amount = usdCents(s.owed);
        row.amountColour = pos::kRed;
    } else if (s.owed < -kOwingThreshold && centsSign(s.owed) < 0) {
        row.amount = QStringLiteral("overpaid ") + usdCents(-s.owed);
        row.amountColour = pos::kMutedText;
    } else {
        row.amount = QStringLiteral("paid up");
        row.amountColour = pos::kMutedText;
    }
    return row;
}

namespace {

AccountListSetup suppliersSetup() {
    AccountListSetup setup;
    setup.screenName = QStringLiteral("SuppliersScreen");
    setup.title = QStringLiteral("Suppliers");
    setup.exportRequest = [] { return exportRequest(ExportKind::Suppliers); };
    setup.listName = QStringLiteral("supplierList");
    setup.addIcon = LedgerIconKind::BusinessAdd;
    setup.addLabel = QStringLiteral("Add supplier");
    setup.addName = QStringLiteral("addSupplier");
    return setup;
}

}  // namespace

SuppliersScreen::SuppliersScreen(QWidget* parent) : AccountListScreen(suppliersSetup(), parent) {
    // Here the banner and the summary stay above the list; only the rows scroll.
    QVBoxLayout* v = pageLayout();
    v->addWidget(new SingleDeviceBanner(page()));
    card_ = new LedgerCard(QStringLiteral("YOU OWE SUPPLIERS"), page());
    v->addWidget(card_);
    // refresh shows page 0 of this stack when there are suppliers and page 1 when there are none.
    listStack_ = makeLedgerListStack(list(), QStringLiteral("emptyText"),
                                     QStringLiteral("No suppliers yet \u2014 tap the button to add one"))
                     .stack;
    v->addWidget(listStack_, 1);

    connect(list(), &LedgerListView::rowTapped, this, [this](int row) {
        runGuarded(this, [&] {
            // Taps outside summaries_, or on a supplier without an id, do nothing.
            if (row >= 0 && row < summaries_.size() && summaries_.at(row).supplier.id)
                openSupplier(*summaries_.at(row).supplier.id);
        });
    });
    startLoading(true);
}

void SuppliersScreen::loadData() {
    QList<SupplierSummary> summaries;
    try {
        summaries = DatabaseHelper::instance().getSupplierSummaries();
    } catch (const std::exception&) {
        showSnack(this, QStringLiteral("Could not load the suppliers"), SnackKind::Error);
        return;
    }
    summaries_ = std::move(summaries);
    loading_ = false;
    refresh();
}

void SuppliersScreen::refresh() {
    // Only owing suppliers add to the count and the total, and overpaid ones are not subtracted.
    // For example, two suppliers owed 50 and 30 plus one overpaid by 20 show 80 and 2 supplier(s).
    int owed = 0;
    double total = 0.0;
    QVector<LedgerRow> rows;
    rows.reserve(summaries_.size());
    for (const SupplierSummary& s : summaries_) {
        if (s.isOwing()) {
            ++owed;
            total += s.owed;
        }
        rows.push_back(supplierRow(s));
    }
    card_->setFigure(usdCents(total), pos::kRed);
    card_->setLine(owed == 0
                       ? QStringLiteral("All suppliers are paid up")
                       : QString::number(owed) + QStringLiteral(" supplier(s) waiting to be paid"),
                   pos::kMutedText);
    list()->rows()->setRows(std::move(rows));
    listStack_->setCurrentIndex(summaries_.isEmpty() ? 1 : 0);
    showPage();
}

void SuppliersScreen::addSupplier() {
    // The QPointer tells whether the screen was destroyed while the modal contact dialog was open.
    QPointer<SuppliersScreen> self(this);
    const auto input =
        promptContactDetails(this, QStringLiteral("New Supplier"), {}, supplierNotesHint());
    if (!self || !input) return;
    std::int64_t id = 0;
    // id is set only inside the store callback. On failure, tryStore shows the message and the
    // screen stops here.
    if (!tryStore(this, QStringLiteral("Could not add the supplier"), [&] {
            id = DatabaseHelper::instance().insertSupplier(
                Supplier{{std::nullopt, input->name, input->phone, input->notes, clockNowMs()}});
        }))
        return;
    // Reloads so the list includes the new supplier, then opens it only if the screen still
    // exists.
    loadData();
    if (self) openSupplier(id);
}

void SuppliersScreen::openSupplier(std::int64_t supplierId) {
    openChildScreen(this, new SupplierDetailScreen(supplierId));
}

}  // namespace kestrava
