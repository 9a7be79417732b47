/*
 * Builds the credit book. A header row holds the device banner, the owed-total card, the search
 * field, the over-limit toggle and the empty text, above the customer list. loadData reads the
 * customer summaries and the credit limits, then precomputes for each summary index its lowercase
 * name and whether its balance exceeds that customer's limit. refresh turns these into rows and
 * card figures. refilter picks which source indices are shown, and in what order, from the search
 * text and the toggle. summaries_, lowerNames_ and overLimit_ must keep the same length and order,
 * because refresh, refilter and the row-tap handler all index them by the same position.
 */
#include "app/screens/ledgers/credit/credit_book_screen.h"

#include "app/db/counter/credit_limits_store.h"
#include "app/db/database_helper.h"
#include "app/platform/platform.h"
#include "app/screens/ledgers/credit/customer_detail_screen.h"
#include "app/screens/ledgers/ledger_list.h"
#include "app/screens/ledgers/ledger_widgets.h"
#include "app/services/counter/credit_limits.h"
#include "app/ui/sharing/spreadsheet_actions.h"
#include "app/ui/dialogs/ledger_dialogs.h"
#include "app/ui/dialogs/single_device_notice.h"
#include "app/ui/guard.h"
#include "app/ui/theme/pos_style.h"
#include "app/ui/snackbar.h"
#include "app/ui/widgets/widgets.h"
#include "app/utils/ledger/credit_aging.h"
#include "app/utils/ledger/ledger_format.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

namespace kestrava {

namespace {

// An over-limit tag replaces an overdue one, naming both when both apply. The amount is shown as
// owed (red when overdue or over limit, orange otherwise), as credit, or as settled.
LedgerRow customerRow(const CustomerSummary& s, std::int64_t now, bool overLimit) {
    LedgerRow row;
    row.title = s.customer.name;
    QStringList second;
    if (!s.customer.phone.isEmpty()) second << s.customer.phone;
    if (s.lastActivity) second << QStringLiteral("last activity ") + ledgerDate(*s.lastActivity);
    row.caption = second.join(QStringLiteral(" \u00B7 "));
    const bool overdue = s.isOverdue(now);
    if (overdue) {
        row.tag = QStringLiteral("OVERDUE");
        row.tagColour = pos::kRed;
        row.alert = true;
    }
    if (overLimit) {
        row.tag = overdue ? QStringLiteral("OVER LIMIT \u00B7 OVERDUE") : QStringLiteral("OVER LIMIT");
        row.tagColour = pos::kRed;
        row.titleColour = pos::kRed;
        row.alert = true;
    }
    if (s.isOwing()) {
        row.amount = usdCents(s.balance);
        row.amountColour = overdue || overLimit ? pos::kRed : pos::kOrange;
    } else if (s.balance < -kOwingThreshold && centsSign(s.balance) < 0) {
        row.amount = QStringLiteral("credit ") + usdCents(-s.balance);
        row.amountColour = pos::kGreen;
    } else {
        row.amount = QStringLiteral("settled");
        row.amountColour = pos::kMutedText;
    }
    return row;
}

AccountListSetup creditBookSetup() {
    AccountListSetup setup;
    setup.screenName = QStringLiteral("CreditBookScreen");
    setup.title = QStringLiteral("Credit Book");
    setup.exportRequest = [] { return exportRequest(ExportKind::Customers); };
    setup.listName = QStringLiteral("customerList");
    setup.addIcon = LedgerIconKind::PersonAdd;
    setup.addLabel = QStringLiteral("Add customer");
    setup.addName = QStringLiteral("addCustomer");
    // Zero spacing keeps the list directly under the title bar.
    setup.pageSpacing = 0;
    return setup;
}

}  // namespace

CreditBookScreen::CreditBookScreen(bool isAdmin, std::int64_t userId, QWidget* parent)
    : AccountListScreen(creditBookSetup(), parent), isAdmin_(isAdmin), userId_(userId) {
    LedgerListView* rows = list();
    // The banner, the summary and the search are the list's first row: on a short screen
    // they scroll away and leave the room to the customers.
    QVBoxLayout* h = nullptr;
    QWidget* head = makeListHead(QStringLiteral("creditBookHead"), &h);
    banner_ = new SingleDeviceBanner(head);
    h->addWidget(banner_);
    card_ = new LedgerCard(QStringLiteral("OWED TO YOU"), head);
    h->addWidget(card_);
    searchField_ = makeSearchField(QStringLiteral("search"), QStringLiteral("customers"), head);
    h->addWidget(searchField_);
    overLimitFirstBox_ = new QCheckBox(QStringLiteral("Over their limit first"), head);
    overLimitFirstBox_->setObjectName(QStringLiteral("overLimitFirst"));
    h->addWidget(overLimitFirstBox_);
    emptyLabel_ = new QLabel(head);
    emptyLabel_->setObjectName(QStringLiteral("emptyText"));
    emptyLabel_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    emptyLabel_->setContentsMargins(0, 12, 0, 0);
    emptyLabel_->setWordWrap(true);
    emptyLabel_->setStyleSheet(
        QStringLiteral("color: %1; font-size: 15px;").arg(pos::cssColour(pos::kMutedText)));
    emptyLabel_->hide();
    h->addWidget(emptyLabel_);
    rows->setHeader(head);
    pageLayout()->addWidget(rows, 1);

    connect(searchField_, &QLineEdit::textChanged, this,
            [this](const QString& text) { runGuarded(this, [&] { setSearch(text); }); });
    connect(overLimitFirstBox_, &QCheckBox::toggled, this,
            [this](bool on) { runGuarded(this, [&] { setOverLimitFirst(on); }); });
    connect(rows, &LedgerListView::rowTapped, this, [this](int row) {
        runGuarded(this, [&] {
            // The visible row is mapped back to its summary index. A negative index means there is
            // no source row, so nothing opens.
            const int index = list()->rows()->sourceIndex(row);
            if (index >= 0 && summaries_.at(index).customer.id)
                openCustomer(*summaries_.at(index).customer.id);
        });
    });
    startLoading(true);
}

void CreditBookScreen::loadData() {
    QList<CustomerSummary> summaries;
    QHash<std::int64_t, double> limits;
    try {
        summaries = DatabaseHelper::instance().getCustomerSummaries();
        // Both reads share one try. A failure keeps every previously loaded list and leaves
        // loading_ unchanged.
        limits = credit_limits::allLimits(DatabaseHelper::instance());
    } catch (const std::exception&) {
        showSnack(this, QStringLiteral("Could not load the credit book"), SnackKind::Error);
        return;
    }
    summaries_ = std::move(summaries);
    limits_ = std::move(limits);
    lowerNames_.clear();
    lowerNames_.reserve(summaries_.size());
    overLimit_.clear();
    overLimit_.reserve(summaries_.size());
    for (const CustomerSummary& s : summaries_) {
        lowerNames_.push_back(s.customer.name.toLower());
        // A customer without an id, or without a stored limit, is never marked as over the limit.
        const auto limit = s.customer.id ? limits_.constFind(*s.customer.id) : limits_.constEnd();
        overLimit_.push_back(limit != limits_.constEnd() && kestrava::isOverLimit(s.balance, *limit));
    }
    loading_ = false;
    refresh();
}

void CreditBookScreen::refresh() {
    const std::int64_t now = clockNowMs();
    int owing = 0;
    int overdue = 0;
    double total = 0.0;
    QVector<LedgerRow> rows;
    rows.reserve(summaries_.size());
    int overLimit = 0;
    // The card's counts and total cover every customer, not only the ones the current search
    // shows.
    for (int i = 0; i < summaries_.size(); ++i) {
        const CustomerSummary& s = summaries_.at(i);
        if (s.isOwing()) {
            ++owing;
            total += s.balance;
            if (s.isOverdue(now)) ++overdue;
        }
        if (overLimit_.at(i)) ++overLimit;
        rows.push_back(customerRow(s, now, overLimit_.at(i)));
    }
    card_->setFigure(usdCents(total), pos::kOrange);
    if (owing == 0) {
        card_->setLine(QStringLiteral("Nobody owes you anything"), pos::kMutedText);
    } else {
        QString line = QString::number(owing) + QStringLiteral(" customer(s) owe you");
        if (overdue > 0)
            line +=
                QStringLiteral(" \u00B7 ") + QString::number(overdue) + QStringLiteral(" overdue");
        if (overLimit > 0)
            line += QStringLiteral(" \u00B7 ") + QString::number(overLimit) +
                    QStringLiteral(" over their limit");
        // The line turns red when any customer is overdue or over their limit.
        card_->setLine(line, overdue > 0 || overLimit > 0 ? pos::kRed : pos::kMutedText);
    }
    list()->rows()->setRows(std::move(rows));
    // The current search and toggle are applied again to the freshly built rows.
    refilter();
    showPage();
}

void CreditBookScreen::setSearch(const QString& text) {
    const QString trimmed = text.trimmed();
    // The comparison uses trimmed text, so adding or removing spaces around the search does not
    // refilter.
    if (trimmed == search_) return;
    search_ = trimmed;
    // The field is rewritten only when it disagrees after trimming. This syncs calls made from
    // code without resetting the text while someone is typing.
    if (searchField_->text().trimmed() != trimmed) searchField_->setText(text);
    // While loading, the precomputed lists may not match the rows yet. refresh runs refilter once
    // they are ready.
    if (!loading_) refilter();
}

void CreditBookScreen::setOverLimitFirst(bool on) {
    // Setting the box emits toggled, which re-enters this method with the same value. The outer
    // call then finds the flag already set and returns.
    if (overLimitFirstBox_->isChecked() != on) overLimitFirstBox_->setChecked(on);
    if (on == overLimitFirst_) return;
    overLimitFirst_ = on;
    if (!loading_) refilter();
}

void CreditBookScreen::refilter() {
    const QString needle = search_.toLower();
    QVector<int> shown;
    if (needle.isEmpty()) {
        shown.resize(summaries_.size());
        for (int i = 0; i < shown.size(); ++i) shown[i] = i;
    } else {
        for (int i = 0; i < lowerNames_.size(); ++i)
            if (lowerNames_.at(i).contains(needle)) shown.push_back(i);
    }
    if (overLimitFirst_)
        std::stable_partition(shown.begin(), shown.end(),
                              [this](int i) { return overLimit_.at(i); });
    list()->rows()->showOnly(std::move(shown));
    if (list()->rows()->rowCount() > 0) {
        emptyLabel_->hide();
    } else {
        // No customers at all gets the invitation text; customers that exist but are hidden by the
        // search get "No match".
        emptyLabel_->setText(
            summaries_.isEmpty()
                ? QStringLiteral("No customers yet \u2014 tap the button to add one")
                : QStringLiteral("No match"));
        emptyLabel_->show();
    }
}

// The result follows the visible rows in their displayed order, including any over-limit
// reordering.
QList<CustomerSummary> CreditBookScreen::filtered() const {
    QList<CustomerSummary> out;
    for (int i = 0; i < list()->rows()->rowCount(); ++i)
        out << summaries_.at(list()->rows()->sourceIndex(i));
    return out;
}

void CreditBookScreen::addCustomer() {
    QPointer<CreditBookScreen> self(this);
    std::optional<Customer> customer;
    // The prompt runs inside tryStore because it can write to the store. It yields none when
    // cancelled.
    if (!tryStore(this, QStringLiteral("Could not add the customer"),
                  [&] { customer = promptNewCustomer(this); }))
        return;
    if (!self || !customer || !customer->id) return;
    // The list is reloaded before the detail screen opens, so the new customer is already listed
    // on return. The screen is checked again before opening.
    loadData();
    if (self) openCustomer(*customer->id);
}

void CreditBookScreen::openCustomer(std::int64_t customerId) {
    openChildScreen(this, new CustomerDetailScreen(customerId, isAdmin_, userId_));
}

}  // namespace kestrava
