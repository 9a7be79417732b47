/*
 * Shows what customers owe, what is owed to suppliers, and the difference between the two.
 * loadData reads all summaries, keeps only the accounts that are owing in debtors_ and
 * owedSuppliers_, then calls refresh. refresh computes the three card totals, builds both lists
 * and switches the body from the loading page (0) to the content page (1). A tapped list row is
 * used directly as an index into those vectors to open a detail screen. Every child is pushed
 * through openChildScreen, so closing it reloads this screen.
 */
#include "app/screens/ledgers/money_overview_screen.h"

#include "app/db/database_helper.h"
#include "app/platform/platform.h"
#include "app/screens/ledgers/credit/credit_book_screen.h"
#include "app/screens/ledgers/credit/customer_detail_screen.h"
#include "app/screens/ledgers/ledger_list.h"
#include "app/screens/ledgers/ledger_widgets.h"
#include "app/screens/ledgers/suppliers/supplier_detail_screen.h"
#include "app/screens/ledgers/suppliers/suppliers_screen.h"
#include "app/ui/dialogs/single_device_notice.h"
#include "app/ui/guard.h"
#include "app/ui/theme/pos_style.h"
#include "app/ui/snackbar.h"
#include "app/ui/widgets/widgets.h"
#include "app/utils/ledger/credit_aging.h"
#include "app/utils/ledger/ledger_format.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <exception>

namespace kestrava {

namespace {

// The object name is the visible text, so tests can find the link by its label.
QPushButton* linkButton(const QString& text, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(text);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(
        QStringLiteral("QPushButton { background: transparent; border: none; color: %1;"
                       " font-weight: 700; padding: 4px 6px; }"
                       " QPushButton:hover, QPushButton:focus { text-decoration: underline; }")
            .arg(pos::cssColour(pos::kAccent)));
    return b;
}

// Page 1 of each section's stack, shown while that side has nobody owing.
QLabel* nothingLabel(QWidget* parent) {
    auto* label = new QLabel(QStringLiteral("Nothing outstanding."), parent);
    label->setObjectName(QStringLiteral("nothingOutstanding"));
    label->setContentsMargins(4, 8, 4, 8);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(pos::cssColour(pos::kMutedText)));
    return label;
}

// A heading with its link, then either the rows or "Nothing outstanding.".
QWidget* section(const QString& heading, QPushButton* link, QStackedWidget** stack,
                 LedgerListView** list, QWidget* parent) {
    // The new stack and list are returned through the out-parameters so the screen can fill and
    // switch them later. Fit-to-contents makes the list grow inside the page's scroll area instead
    // of scrolling by itself.
    auto* box = new QWidget(parent);
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(6);
    auto* head = new QHBoxLayout;
    head->addWidget(sectionHeading(heading, box));
    head->addStretch();
    head->addWidget(link);
    v->addLayout(head);
    *stack = new QStackedWidget(box);
    *list = new LedgerListView(*stack);
    (*list)->setFitToContents(true);
    (*stack)->addWidget(*list);
    (*stack)->addWidget(nothingLabel(*stack));
    v->addWidget(*stack);
    // The trailing stretch keeps a short section at the top when the section beside it is taller.
    v->addStretch();
    return box;
}

}  // namespace

MoneyOverviewScreen::MoneyOverviewScreen(std::int64_t userId, QWidget* parent)
    : Screen(parent), userId_(userId) {
    setObjectName(QStringLiteral("MoneyOverviewScreen"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    root->addWidget(makeTitleBar(QStringLiteral("Money at a Glance"), this));
    body_ = new QStackedWidget(this);
    root->addWidget(body_, 1);
    // The loading page is index 0 and stays on screen until refresh selects index 1.
    body_->addWidget(pos::makeLoadingPage(body_));

    auto* scroll = new QScrollArea(body_);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // Created without a parent; setWidget on the scroll area takes ownership.
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("overviewPage"));
    auto* v = new QVBoxLayout(page);
    v->setContentsMargins(16, 14, 16, 16);
    v->setSpacing(14);
    v->addWidget(new SingleDeviceBanner(page));
    auto* cards = new QHBoxLayout;
    cards->setSpacing(12);
    owedToYou_ = new LedgerCard(QStringLiteral("CUSTOMERS OWE YOU"), page);
    youOwe_ = new LedgerCard(QStringLiteral("YOU OWE SUPPLIERS"), page);
    net_ = new LedgerCard(QStringLiteral("IF EVERYONE PAID TODAY"), page);
    // Equal stretch gives the three cards the same width.
    for (LedgerCard* card : {owedToYou_, youOwe_, net_}) cards->addWidget(card, 1);
    v->addLayout(cards);

    auto* creditLink = linkButton(QStringLiteral("Credit book"), page);
    auto* suppliersLink = linkButton(QStringLiteral("Suppliers"), page);
    auto* lists = new QHBoxLayout;
    lists->setSpacing(18);
    lists->addWidget(
        section(QStringLiteral("WHO OWES YOU"), creditLink, &debtorStack_, &debtorList_, page), 1);
    lists->addWidget(section(QStringLiteral("WHO YOU OWE"), suppliersLink, &supplierStack_,
                             &supplierList_, page),
                     1);
    // Named only after section() has created the lists.
    debtorList_->setObjectName(QStringLiteral("debtorList"));
    supplierList_->setObjectName(QStringLiteral("owedSupplierList"));
    v->addLayout(lists);
    v->addStretch();
    scroll->setWidget(page);
    body_->addWidget(scroll);

    connect(creditLink, &QPushButton::clicked, this, guarded(this, [this] { openCreditBook(); }));
    connect(suppliersLink, &QPushButton::clicked, this, guarded(this, [this] { openSuppliers(); }));
    // The row is an index into the visible rows, which match debtors_ position for position
    // because setRows shows every row and the rows are built in debtors_ order.
    connect(debtorList_, &LedgerListView::rowTapped, this,
            [this](int row) { runGuarded(this, [&] { openDebtor(row); }); });
    connect(supplierList_, &LedgerListView::rowTapped, this,
            [this](int row) { runGuarded(this, [&] { openOwedSupplier(row); }); });

    askSingleDeviceAfterFirstShow(this);
    // The deferred first load lets the constructor return and the loading page appear first. It is
    // skipped if loadData has already cleared loading_.
    QTimer::singleShot(0, this, guarded(this, [this] {
                           if (loading_) loadData();
                       }));
}

// Both queries fill locals inside one try block. If either fails, nothing is replaced and the
// previous data and page stay, so on a first load the loading page remains.
void MoneyOverviewScreen::loadData() {
    QList<CustomerSummary> customers;
    QList<SupplierSummary> suppliers;
    try {
        DatabaseHelper& store = DatabaseHelper::instance();
        customers = store.getCustomerSummaries();
        suppliers = store.getSupplierSummaries();
    } catch (const std::exception&) {
        showSnack(this, QStringLiteral("Could not load the money overview"), SnackKind::Error);
        return;
    }
    debtors_.clear();
    for (const CustomerSummary& s : customers)
        if (s.isOwing()) debtors_ << s;
    owedSuppliers_.clear();
    for (const SupplierSummary& s : suppliers)
        if (s.isOwing()) owedSuppliers_ << s;
    loading_ = false;
    refresh();
}

void MoneyOverviewScreen::refresh() {
    // One timestamp is used for every overdue check, so all rows are judged against the same
    // moment.
    const std::int64_t now = clockNowMs();
    // Orange and red say money is owed; an amount that shows as $0.00 is in the muted colour of
    // "Nothing outstanding".
    const auto owing = [](double amount, const QColor& colour) {
        // An amount whose cents sign is not positive (zero or below after rounding) takes the
        // muted colour.
        return centsSign(amount) > 0 ? colour : pos::kMutedText;
    };
    double owedToYou = 0.0;
    double overdueTotal = 0.0;
    QVector<LedgerRow> debtorRows;
    for (int i = 0; i < debtors_.size(); ++i) {
        const CustomerSummary& s = debtors_.at(i);
        const bool overdue = s.isOverdue(now);
        // The totals include every debtor; only the first kDebtorsShown become rows, so the card
        // can count more customers than the list shows.
        owedToYou += s.balance;
        if (overdue) overdueTotal += s.balance;
        if (i >= kDebtorsShown) continue;
        LedgerRow row;
        row.title = s.customer.name;
        if (overdue) {
            // An overdue customer with no recorded activity shows the account's creation date
            // instead.
            row.caption = QStringLiteral("OVERDUE \u00B7 last activity ") +
                          ledgerDate(s.lastActivity.value_or(s.customer.createdAt));
            row.captionColour = pos::kRed;
        } else if (s.lastActivity) {
            row.caption = QStringLiteral("last activity ") + ledgerDate(*s.lastActivity);
        }
        row.amount = usdCents(s.balance);
        row.amountColour = owing(s.balance, overdue ? pos::kRed : pos::kOrange);
        row.alert = overdue;
        debtorRows.push_back(std::move(row));
    }
    double youOwe = 0.0;
    QVector<LedgerRow> supplierRows;
    for (const SupplierSummary& s : owedSuppliers_) {
        youOwe += s.owed;
        LedgerRow row;
        row.title = s.supplier.name;
        if (s.lastPurchase)
            row.caption = QStringLiteral("last purchase ") + ledgerDate(*s.lastPurchase);
        row.amount = usdCents(s.owed);
        row.amountColour = owing(s.owed, pos::kRed);
        supplierRows.push_back(std::move(row));
    }

    owedToYou_->setFigure(usdCents(owedToYou), owing(owedToYou, pos::kOrange));
    if (debtors_.isEmpty()) {
        owedToYou_->setLine(QStringLiteral("Nobody owes you anything"), pos::kMutedText);
    } else {
        QString line = QString::number(debtors_.size()) + QStringLiteral(" customer(s)");
        // The overdue part is added, and the line turned red, only when the overdue total is
        // positive by cents.
        if (centsSign(overdueTotal) > 0)
            line +=
                QStringLiteral(" \u00B7 ") + usdCents(overdueTotal) + QStringLiteral(" overdue");
        owedToYou_->setLine(line, centsSign(overdueTotal) > 0 ? pos::kRed : pos::kMutedText);
    }
    youOwe_->setFigure(usdCents(youOwe), owing(youOwe, pos::kRed));
    youOwe_->setLine(owedSuppliers_.isEmpty()
                         ? QStringLiteral("All suppliers are paid up")
                         : QString::number(owedSuppliers_.size()) +
                               QStringLiteral(" supplier(s) waiting to be paid"),
                     pos::kMutedText);
    // For example, 120.00 owed to you and 150.50 owed to suppliers gives −30.50, shown with the
    // ledger minus sign in red; zero or more is green.
    const double net = owedToYou - youOwe;
    net_->setFigure(signedUsdText(net), centsSign(net) < 0 ? pos::kRed : pos::kGreen);
    net_->setLine(QStringLiteral("What customers owe you minus what you owe suppliers"),
                  pos::kMutedText);

    debtorList_->rows()->setRows(std::move(debtorRows));
    // Page 1 ("Nothing outstanding.") when nobody owes, otherwise the list on page 0.
    debtorStack_->setCurrentIndex(debtors_.isEmpty() ? 1 : 0);
    supplierList_->rows()->setRows(std::move(supplierRows));
    supplierStack_->setCurrentIndex(owedSuppliers_.isEmpty() ? 1 : 0);
    body_->setCurrentIndex(1);
}

void MoneyOverviewScreen::openCreditBook() {
    openChildScreen(this, new CreditBookScreen(true, userId_));
}

void MoneyOverviewScreen::openSuppliers() {
    openChildScreen(this, new SuppliersScreen);
}

void MoneyOverviewScreen::openDebtor(int row) {
    // An out-of-range row, or a summary without a stored id, is ignored rather than opened.
    if (row < 0 || row >= debtors_.size() || !debtors_.at(row).customer.id) return;
    openChildScreen(this, new CustomerDetailScreen(*debtors_.at(row).customer.id, true, userId_));
}

void MoneyOverviewScreen::openOwedSupplier(int row) {
    // The same bounds and id check for suppliers; unlike debtors, every owed supplier gets a row,
    // so the index always lines up with owedSuppliers_.
    if (row < 0 || row >= owedSuppliers_.size() || !owedSuppliers_.at(row).supplier.id) return;
    openChildScreen(this, new SupplierDetailScreen(*owedSuppliers_.at(row).supplier.id));
}

}  // namespace kestrava
