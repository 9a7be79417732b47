/*
 * Base for the owner's ledger lists, building the shared frame: a title bar with the spreadsheet
 * export, a stacked body with the spinner at index 0 and the list page at index 1, and a floating
 * add button that calls the subclass's addRecord. Subclasses lay out page() and then call
 * startLoading, which defers the first loadData to the event loop and skips it once loading_ is
 * false.
 */
#include "app/screens/ledgers/account_list_screen.h"

#include "app/screens/ledgers/ledger_list.h"
#include "app/ui/sharing/spreadsheet_actions.h"
#include "app/ui/dialogs/single_device_notice.h"
#include "app/ui/guard.h"
#include "app/ui/theme/pos_style.h"
#include "app/ui/widgets/widgets.h"

#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace kestrava {

AccountListScreen::AccountListScreen(const AccountListSetup& setup, QWidget* parent)
    : Screen(parent) {
    setObjectName(setup.screenName);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    root->addWidget(makeTitleBar(setup.title, this,
                                 {makeExportSpreadsheetTitleButton(this, setup.exportRequest)}));
    body_ = new QStackedWidget(this);
    root->addWidget(body_, 1);
    body_->addWidget(pos::makeLoadingPage(body_));

    page_ = new QWidget(body_);
    pageLayout_ = new QVBoxLayout(page_);
    pageLayout_->setContentsMargins(16, 14, 16, 0);
    pageLayout_->setSpacing(setup.pageSpacing);
    list_ = new LedgerListView(page_);
    list_->setObjectName(setup.listName);
    list_->reserveBottom(84);
    body_->addWidget(page_);

    auto* fab =
        new FloatingButton(ledgerIcon(setup.addIcon, pos::kBackground), setup.addLabel, this);
    fab->setObjectName(setup.addName);
    // addRecord is pure virtual, but it is only reached on a click, after the subclass is fully
    // built.
    connect(fab, &QPushButton::clicked, this, guarded(this, [this] { addRecord(); }));
}

void AccountListScreen::startLoading(bool askSingleDevice) {
    if (askSingleDevice) askSingleDeviceAfterFirstShow(this);
    // Runs after the current event finishes, so the subclass's layout is done before the first
    // read.
    QTimer::singleShot(0, this, guarded(this, [this] {
                           if (loading_) loadData();
                       }));
}

void AccountListScreen::showSpinner() {
    body_->setCurrentIndex(0);
}

void AccountListScreen::showPage() {
    body_->setCurrentIndex(1);
}

// The head is created without a parent, so it belongs to the caller until placed; layout must
// point to writable storage for its layout.
QWidget* AccountListScreen::makeListHead(const QString& name, QVBoxLayout** layout) {
    auto* head = new QWidget;
    head->setObjectName(name);
    auto* h = new QVBoxLayout(head);
    h->setContentsMargins(0, 0, 0, 6);
    h->setSpacing(12);
    *layout = h;
    return head;
}

}  // namespace kestrava
