/*
 * Shows one customer's credit account and changes it. The constructor builds a stacked body whose
 * page 0 is a spinner and page 1 the account, then defers the first loadData to the event loop.
 * loadData reads the customer, its entries, user names and rates into locals and commits them to
 * members only when every read succeeds; refresh then paints the card, contact details and history
 * from those members. Payment, debt, edit and entry deletion each ask through a dialog, write
 * through tryStore and call loadData again, while a successful customer deletion pops the screen
 * instead.
 */
#include "app/screens/customer_detail_screen.h"

#include "app/db/database_helper.h"
#include "app/platform/platform.h"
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

enum class Standing { Owing, Settled, InCredit };

// A positive balance means the customer owes. Above kOwingThreshold is Owing; InCredit needs both
// a balance below the negative threshold and a negative centsSign, so every value inside the
// threshold band around zero counts as Settled.
Standing standingOf(double balance) {
    if (balance > kOwingThreshold) return Standing::Owing;
    if (balance < -kOwingThreshold && centsSign(balance) < 0) return Standing::InCredit;
    return Standing::Settled;
}

// Returns the row title and writes its colour through colour, which must not be null. A sale
// linked to a checkout sale group reads "Credit sale", one without (as addDebt stores) reads "Debt
// added"; any type other than sale or payment falls through to a muted "Voided item".
QString entryTitle(const CreditEntry& e, QColor* colour) {
    if (e.type == QLatin1String(kEntrySale)) {
        *colour = pos::kOrange;
        return e.saleGroupId ? QStringLiteral("Credit sale") : QStringLiteral("Debt added");
    }
    if (e.type == QLatin1String(kEntryPayment)) {
        *colour = pos::kGreen;
        return QStringLiteral("Payment");
    }
    *colour = pos::kMutedText;
    return QStringLiteral("Voided item");
}

}  // namespace

// Walks newestFirst backwards so rows print oldest first while the running balance adds each
// entry's signedUsd. Each row shows the absolute amountUsd, prefixed "+" for a sale and "-" for
// every other type, so a sale of 10 then a payment of 4 print as "+10" then "-4" in dollars.
QString customerStatementText(const QString& businessName, const Customer& customer,
                              const QList<CreditEntry>& newestFirst, std::int64_t nowMs) {
    const QString rule(29, QLatin1Char('-'));
    QString text;
    auto line = [&text](const QString& s) { text += s + QLatin1Char('\n'); };
    // An empty business name falls back to the app's own name.
    line(businessName.isEmpty() ? QStringLiteral("Kestrava") : businessName);
    line(QStringLiteral("Statement for ") + customer.name);
    line(QStringLiteral("As at ") + ledgerDate(nowMs));
    line(rule);
    double balance = 0.0;
    for (auto it = newestFirst.crbegin(); it != newestFirst.crend(); ++it) {
        const CreditEntry& e = *it;
        balance += e.signedUsd();
        line(ledgerDate(e.timestamp) + QStringLiteral("  ") +
             (e.type == QLatin1String(kEntrySale) ? QStringLiteral("+") : QStringLiteral("-")) +
             usd(std::abs(e.amountUsd)) +
             QStringLiteral("  ") + e.description);
    }
    line(rule);
    // Only a balance above the threshold prints an amount; a customer in credit still reads
    // "settled".
    line(balance > kOwingThreshold ? QStringLiteral("Balance owing: ") + usdCents(balance)
                                   : QStringLiteral("Balance: settled"));
    return text;
}

CustomerDetailScreen::CustomerDetailScreen(std::int64_t customerId, bool isAdmin,
                                           std::int64_t userId, QWidget* parent)
    : Screen(parent), customerId_(customerId), isAdmin_(isAdmin), userId_(userId) {
    setObjectName(QStringLiteral("CustomerDetailScreen"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    shareButton_ = titleBarButton(LedgerIconKind::Share, QStringLiteral("Share statement"), this);
    editButton_ = titleBarButton(LedgerIconKind::Edit, QStringLiteral("Edit"), this);
    deleteButton_ = titleBarButton(LedgerIconKind::Bin, QStringLiteral("Delete"), this);
    QFrame* bar =
        makeTitleBar(QStringLiteral("Customer"), this, {shareButton_, editButton_, deleteButton_});
    // refresh sets this label's text, so the title bar must hold a QLabel named "screenTitle".
    title_ = bar->findChild<QLabel*>(QStringLiteral("screenTitle"));
    root->addWidget(bar);
    // Hidden until refresh has a customer, so a missing customer shows no actions.
    for (QToolButton* b : {shareButton_, editButton_, deleteButton_}) b->hide();

    body_ = new QStackedWidget(this);
    root->addWidget(body_, 1);
    // Index 0 is the spinner and index 1 the account page; refresh switches between them by these
    // indexes.
    body_->addWidget(pos::makeLoadingPage(body_));

    auto* page = new QWidget(body_);
    auto* columns = new QHBoxLayout(page);
    columns->setContentsMargins(16, 16, 16, 0);
    columns->setSpacing(18);

    auto* left = new QVBoxLayout;
    left->setSpacing(12);
    card_ = new LedgerCard(QString(), page);
    dueLine_ = new QLabel(card_);
    dueLine_->setObjectName(QStringLiteral("dueLine"));
    card_->body()->addWidget(dueLine_);
    contact_ = new QWidget(card_);
    auto* contactLayout = new QVBoxLayout(contact_);
    contactLayout->setContentsMargins(0, 6, 0, 0);
    contactLayout->setSpacing(6);
    contactLayout->addWidget(dividerLine(contact_));
    phoneRow_ = new QWidget(contact_);
    auto* phoneLayout = new QHBoxLayout(phoneRow_);
    phoneLayout->setContentsMargins(0, 0, 0, 0);
    auto* phoneIcon = new QLabel(phoneRow_);
    phoneIcon->setPixmap(ledgerIcon(LedgerIconKind::Phone, pos::kMutedText).pixmap(16, 16));
    phone_ = new QLabel(phoneRow_);
    phone_->setObjectName(QStringLiteral("phone"));
    phone_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    phoneLayout->addWidget(phoneIcon);
    phoneLayout->addWidget(phone_, 1);
    contactLayout->addWidget(phoneRow_);
    notes_ = new QLabel(contact_);
    notes_->setObjectName(QStringLiteral("notes"));
    notes_->setWordWrap(true);
    // Plain text keeps typed notes from being read as rich text.
    notes_->setTextFormat(Qt::PlainText);
    notes_->setStyleSheet(QStringLiteral("color: %1;").arg(pos::cssColour(pos::kMutedText)));
    contactLayout->addWidget(notes_);
    card_->body()->addWidget(contact_);
    left->addWidget(card_);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    auto* pay = new QPushButton(QStringLiteral("Record payment"), page);
    pay->setObjectName(QStringLiteral("recordPayment"));
    pay->setMinimumHeight(44);
    auto* debt = new QPushButton(QStringLiteral("Add debt"), page);
    debt->setObjectName(QStringLiteral("addDebt"));
    debt->setProperty("variant", QStringLiteral("outlined"));
    debt->setMinimumHeight(44);
    buttons->addWidget(pay, 1);
    buttons->addWidget(debt, 1);
    left->addLayout(buttons);
    left->addStretch();
    auto* leftPanel = new QWidget(page);
    leftPanel->setLayout(left);
    left->setContentsMargins(0, 0, 0, 16);
    // Width bounds plus the 2:3 stretch against the history column keep the card readable on wide
    // and narrow windows.
    leftPanel->setMinimumWidth(320);
    leftPanel->setMaximumWidth(420);
    columns->addWidget(leftPanel, 2);

    const LedgerHistoryColumn history = makeLedgerHistoryColumn(page);
    historyStack_ = history.stack;
    history_ = history.list;
    columns->addLayout(history.layout, 3);
    body_->addWidget(page);

    connect(pay, &QPushButton::clicked, this, guarded(this, [this] { recordPayment(); }));
    connect(debt, &QPushButton::clicked, this, guarded(this, [this] { addDebt(); }));
    connect(shareButton_, &QToolButton::clicked, this, guarded(this, [this] { shareStatement(); }));
    connect(editButton_, &QToolButton::clicked, this, guarded(this, [this] { editCustomer(); }));
    connect(deleteButton_, &QToolButton::clicked, this,
            guarded(this, [this] { deleteCustomer(); }));
    // The row index is used directly in entries_, which holds because refresh builds exactly one
    // row per entry in entries_ order.
    connect(history_, &LedgerListView::deleteTapped, this,
            [this](int row) { runGuarded(this, [&] { deleteEntry(row); }); });

    // Deferring to the event loop lets construction finish first; the loading_ check skips the
    // read if loadData has already run.
    QTimer::singleShot(0, this, guarded(this, [this] {
                           if (loading_) loadData();
                       }));
}

void CustomerDetailScreen::loadData() {
    std::optional<Customer> customer;
    QList<CreditEntry> entries;
    QList<AppUser> users;
    RatesMap rates;
    // Reads go into locals so a failing read leaves the previous customer and history on screen,
    // and on first load the spinner stays.
    try {
        DatabaseHelper& store = DatabaseHelper::instance();
        customer = store.getCustomer(customerId_);
        entries = store.getCreditEntries(customerId_);
        users = store.getAllUsers();
        rates = store.ratesMap();
    } catch (const std::exception&) {
        showSnack(this, QStringLiteral("Could not load this customer"), SnackKind::Error);
        return;
    }
    customer_ = std::move(customer);
    entries_ = std::move(entries);
    userNames_.clear();
    // Users without an id are left out, so their entries get no "by" caption.
    for (const AppUser& u : users)
        if (u.id) userNames_.insert(*u.id, u.name);
    rates_ = std::move(rates);
    // Cleared only after a full read, so the deferred first load still runs if an earlier read
    // failed.
    loading_ = false;
    refresh();
}

CustomerSummary CustomerDetailScreen::summary() const {
    // With no customer an empty Customer is summarised, so summary() is usable before loading.
    return summariseCustomer(customer_.value_or(Customer{}), entries_);
}

void CustomerDetailScreen::refresh() {
    // A customer that does not exist (any more) keeps the spinner.
    if (!customer_) {
        body_->setCurrentIndex(0);
        return;
    }
    title_->setText(customer_->name);
    shareButton_->show();
    editButton_->show();
    // Only admins may delete the customer.
    deleteButton_->setVisible(isAdmin_);

    const std::int64_t now = ledgerNowMs();
    const CustomerSummary s = summary();
    const bool overdue = s.isOverdue(now);
    switch (standingOf(s.balance)) {
        case Standing::Owing:
            card_->setHeading(QStringLiteral("OWES YOU"));
            break;
        case Standing::Settled:
            card_->setHeading(QStringLiteral("ALL SETTLED"));
            break;
        case Standing::InCredit:
            card_->setHeading(QStringLiteral("HAS CREDIT WITH YOU"));
            break;
    }
    // Red for overdue outranks orange for owing; settled and in-credit balances are green. The
    // figure is the absolute balance, so credit shows as a positive amount under its heading.
    const QColor figure = overdue ? pos::kRed : s.isOwing() ? pos::kOrange : pos::kGreen;
    card_->setFigure(usdCents(std::abs(s.balance)), figure);
    card_->setLine(QString(), pos::kMutedText);
    card_->setAlert(overdue);
    // The due line needs both an owing balance and an oldest due date; otherwise it is hidden.
    if (s.isOwing() && s.oldestDue) {
        dueLine_->setText(overdue
                              ? QStringLiteral("Overdue \u2014 was due ") + ledgerDate(*s.oldestDue)
                              : QStringLiteral("Due ") + ledgerDate(*s.oldestDue));
        dueLine_->setStyleSheet(QStringLiteral("color: %1; font-size: 13px; font-weight: %2;")
                                    .arg(pos::cssColour(overdue ? pos::kRed : pos::kMutedText),
                                         overdue ? QStringLiteral("700") : QStringLiteral("400")));
        dueLine_->show();
    } else {
        dueLine_->hide();
    }
    phone_->setText(customer_->phone);
    phoneRow_->setVisible(!customer_->phone.isEmpty());
    notes_->setText(customer_->notes);
    notes_->setVisible(!customer_->notes.isEmpty());
    // The contact block, divider included, hides when both phone and notes are empty.
    contact_->setVisible(!customer_->phone.isEmpty() || !customer_->notes.isEmpty());

    QVector<LedgerRow> rows;
    rows.reserve(entries_.size());
    for (const CreditEntry& e : entries_) {
        LedgerRow row;
        QColor colour;
        row.title = entryTitle(e, &colour);
        row.titleColour = colour;
        row.body = e.description;
        QStringList info{ledgerDate(e.timestamp)};
        // "by" is added only when the user id maps to a non-empty name.
        if (e.userId && !userNames_.value(*e.userId).isEmpty())
            info << QStringLiteral("by ") + userNames_.value(*e.userId);
        // Only sales carry a pay-by date in the caption.
        if (e.type == QLatin1String(kEntrySale) && e.dueDate)
            info << QStringLiteral("pay by ") + ledgerDate(*e.dueDate);
        row.caption = info.join(QStringLiteral(" \u00B7 "));
        // The amount is shown in the currency and rate the entry was recorded with, signed "+" for
        // sales and kLedgerMinus for everything else.
        row.amount = (e.type == QLatin1String(kEntrySale) ? QStringLiteral("+") : kLedgerMinus) +
                     QLatin1Char(' ') + entryAmountText(e.amountUsd, e.currencyUsed, e.rate);
        row.amountColour = colour;
        // Rows of a checkout sale change only through the sale and its voids.
        row.deletable = isAdmin_ && !e.saleGroupId;
        rows.push_back(std::move(row));
    }
    history_->rows()->setRows(std::move(rows));
    // Page 1 of the history column is shown when there are no entries.
    historyStack_->setCurrentIndex(entries_.isEmpty() ? 1 : 0);
    body_->setCurrentIndex(1);
}

void CustomerDetailScreen::insertEntry(const CreditEntry& entry) {
    // On a failed write tryStore reports the message and the screen is not reloaded.
    if (!tryStore(this, QStringLiteral("Could not save \u2014 nothing was recorded"),
                  [&] { DatabaseHelper::instance().insertCreditEntry(entry); }))
        return;
    loadData();
}

void CustomerDetailScreen::addDebt() {
    if (!customer_) return;
    // The dialog runs its own event loop; self turns null if the screen is deleted meanwhile, so
    // members are touched only after checking it.
    QPointer<CustomerDetailScreen> self(this);
    LedgerEntryOptions options;
    options.descriptionRequired = true;
    options.askDueDate = true;
    const auto input = showLedgerEntryDialog(
        this, QStringLiteral("What for? e.g. \"Opening balance from paper book\""), rates_,
        QStringLiteral("Add debt"), QStringLiteral("Add debt for ") + customer_->name, options);
    if (!self || !input) return;
    // Stored as a sale with no id and no sale group, so it lists as "Debt added" and admins can
    // delete it.
    insertEntry(CreditEntry{std::nullopt, customerId_, kEntrySale, input->amountUsd,
                            input->currency, input->rate, input->description, std::nullopt, userId_,
                            input->dueDate, input->timestamp});
}

void CustomerDetailScreen::recordPayment() {
    if (!customer_) return;
    QPointer<CustomerDetailScreen> self(this);
    const auto input = showLedgerEntryDialog(
        this, QStringLiteral("Note (optional) \u2014 e.g. paid cash, EcoCash"), rates_,
        QStringLiteral("Record payment"), QStringLiteral("Payment from ") + customer_->name);
    if (!self || !input) return;
    // Payments carry no due date, so they never feed the pay-by line.
    insertEntry(CreditEntry{std::nullopt, customerId_, kEntryPayment, input->amountUsd,
                            input->currency, input->rate, input->description, std::nullopt, userId_,
                            std::nullopt, input->timestamp});
}

void CustomerDetailScreen::deleteEntry(int row) {
    // Rejects non-admins and out-of-range rows, and below refuses checkout-sale rows, matching the
    // deletable flag set in refresh.
    if (!isAdmin_ || row < 0 || row >= entries_.size()) return;
    // Copied so the entry stays intact whatever happens to entries_ while the confirmation is
    // open.
    const CreditEntry entry = entries_.at(row);
    if (entry.saleGroupId) return;
    QPointer<CustomerDetailScreen> self(this);
    if (!confirmDialog(
            this, QStringLiteral("Delete this entry?"),
            QStringLiteral("Use this to correct a mistake. The balance will be recalculated."),
            QStringLiteral("Delete"), true))
        return;
    // An entry without a stored id is skipped silently.
    if (!self || !entry.id) return;
    if (!tryStore(this, QStringLiteral("Could not delete the entry"),
                  [&] { DatabaseHelper::instance().deleteCreditEntry(*entry.id); }))
        return;
    loadData();
}

void CustomerDetailScreen::editCustomer() {
    if (!customer_) return;
    QPointer<CustomerDetailScreen> self(this);
    const auto input = promptContactDetails(this, QStringLiteral("Edit Customer"),
                                            {customer_->name, customer_->phone, customer_->notes});
    // customer_ is checked again because it may have been reset while the dialog was open.
    if (!self || !input || !customer_) return;
    // Starting from the current record keeps every field except name, phone and notes unchanged.
    Customer updated = *customer_;
    updated.name = input->name;
    updated.phone = input->phone;
    updated.notes = input->notes;
    if (!tryStore(this, QStringLiteral("Could not save the customer"),
                  [&] { DatabaseHelper::instance().updateCustomer(updated); }))
        return;
    loadData();
}

void CustomerDetailScreen::deleteCustomer() {
    if (!customer_ || !isAdmin_) return;
    QPointer<CustomerDetailScreen> self(this);
    if (!confirmDialog(this, QStringLiteral("Delete customer?"),
                       QStringLiteral("Remove ") + customer_->name +
                           QStringLiteral(". Only possible when they have no history."),
                       QStringLiteral("Delete"), true))
        return;
    if (!self) return;
    bool deleted = false;
    // deleteCustomerIfEmpty reports whether the customer was removed; a failed write returns
    // before either outcome.
    if (!tryStore(this, QStringLiteral("Could not delete the customer"),
                  [&] { deleted = DatabaseHelper::instance().deleteCustomerIfEmpty(customerId_); }))
        return;
    // Removed customers leave the screen; otherwise the screen stays and warns that history blocks
    // deletion.
    if (deleted) {
        popScreen(this);
        return;
    }
    showSnack(this, QStringLiteral("This customer has history, so they can't be deleted"),
              SnackKind::Warning, kSnackDefaultMs);
}

void CustomerDetailScreen::shareStatement() {
    if (!customer_) return;
    QString business;
    // A failed read of the business name stops the share before any text is built.
    if (!tryStore(this, QStringLiteral("Could not read the business name"), [&] {
            business = DatabaseHelper::instance().getBusinessSettings().businessName;
        }))
        return;
    const QString text = customerStatementText(business, *customer_, entries_, ledgerNowMs());
    const auto& share = platform().share;
    // Devices without a share service get an error instead of a share.
    if (!share) {
        showSnack(this, QStringLiteral("Sharing is not available on this device"),
                  SnackKind::Error);
        return;
    }
    QPointer<CustomerDetailScreen> self(this);
    const bool shared = share->shareText(text, QStringLiteral("Statement for ") + customer_->name);
    // The success message needs both a surviving screen and a share that reported success.
    if (self && shared)
        showSnack(this, QStringLiteral("Statement copied \u2014 paste it into a chat or message"),
                  SnackKind::Success);
}

}  // namespace kestrava
