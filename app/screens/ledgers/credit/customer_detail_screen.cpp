/*
 * Shows one customer's credit account on top of the shared AccountScreen. It fills a header card
 * with standing, balance, pay-by date, credit limit and contact, and lists the history rows. It
 * also records payments, adds debts, sets the limit and shares a statement. readAccount reads the
 * customer, entries, users and limit from the store, and returns a closure that installs them into
 * the screen's fields. fillCard, historyRows and removalOf then work only from those fields, so
 * history row indexes and entries_ indexes match. customerStatementText turns a newest-first entry
 * list into a plain-text statement printed oldest first.
 */
#include "app/screens/ledgers/credit/customer_detail_screen.h"

#include "app/db/counter/credit_limits_store.h"
#include "app/db/database_helper.h"
#include "app/platform/platform.h"
#include "app/screens/ledgers/credit/credit_limit_dialog.h"
#include "app/screens/ledgers/ledger_list.h"
#include "app/screens/ledgers/ledger_widgets.h"
#include "app/services/counter/credit_limits.h"
#include "app/ui/dialogs/ledger_dialogs.h"
#include "app/ui/guard.h"
#include "app/ui/theme/pos_style.h"
#include "app/ui/snackbar.h"
#include "app/ui/widgets/widgets.h"
#include "app/utils/ledger/credit_aging.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace kestrava {

namespace {

// The three states the header heading can show.
enum class Standing { Owing, Settled, InCredit };

// Balances within kOwingThreshold of zero either way count as settled. A negative balance is in
// credit only when it is past the threshold and centsSign also reports it negative; otherwise it
// is settled.
Standing standingOf(double balance) {
    if (balance > kOwingThreshold) return Standing::Owing;
    if (balance < -kOwingThreshold && centsSign(balance) < 0) return Standing::InCredit;
    return Standing::Settled;
}

// Picks the row title and writes its colour through the out-pointer, which must not be null. A
// sale with a sale group comes from checkout; one without was added by hand. Payments are green,
// and every other type is shown as a voided item.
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

QString customerStatementText(const QString& businessName, const Customer& customer,
                              const QList<CreditEntry>& newestFirst, std::int64_t nowMs) {
    const QString rule(29, QLatin1Char('-'));
    QString text;
    auto line = [&text](const QString& s) { text += s + QLatin1Char('\n'); };
    // An empty business name falls back to the product name as the heading.
    line(businessName.isEmpty() ? QStringLiteral("Kestrava") : businessName);
    line(QStringLiteral("Statement for ") + customer.name);
    line(QStringLiteral("As at ") + ledgerDate(nowMs));
    line(rule);
    double balance = 0.0;
    // The list arrives newest first, so it is walked in reverse to print oldest first. The running
    // balance comes from signedUsd.
    for (auto it = newestFirst.crbegin(); it != newestFirst.crend(); ++it) {
        const CreditEntry& e = *it;
        balance += e.signedUsd();
        // Sales get "+" and every other type gets "-", with the amount shown as its absolute
        // value.
        line(ledgerDate(e.timestamp) + QStringLiteral("  ") +
             (e.type == QLatin1String(kEntrySale) ? QStringLiteral("+") : QStringLiteral("-")) +
             usd(std::abs(e.amountUsd)) +
             QStringLiteral("  ") + e.description);
    }
    line(rule);
    // A balance at or under the threshold prints as settled, including a customer in credit.
    line(balance > kOwingThreshold ? QStringLiteral("Balance owing: ") + usdCents(balance)
                                   : QStringLiteral("Balance: settled"));
    return text;
}

namespace {

// Labels, button identifiers and failure messages that the AccountScreen base shows for a customer
// account.
AccountPolicy customerPolicy() {
    AccountPolicy p;
    p.screenName = QStringLiteral("CustomerDetailScreen");
    p.title = QStringLiteral("Customer");
    p.firstEntry = {QStringLiteral("Record payment"), QStringLiteral("recordPayment")};
    p.secondEntry = {QStringLiteral("Add debt"), QStringLiteral("addDebt")};
    p.shareable = true;
    p.loadFailure = QStringLiteral("Could not load this customer");
    p.editTitle = QStringLiteral("Edit Customer");
    p.saveFailure = QStringLiteral("Could not save the customer");
    p.deleteTitle = QStringLiteral("Delete customer?");
    p.deleteRule = QStringLiteral(". Only possible when they have no history.");
    p.deleteFailure = QStringLiteral("Could not delete the customer");
    p.hasHistory = QStringLiteral("This customer has history, so they can't be deleted");
    return p;
}

}  // namespace

// Adds a due line, a limit row and a contact block below the base header card. fillCard fills them
// and shows or hides them on each load.
CustomerDetailScreen::CustomerDetailScreen(std::int64_t customerId, bool isAdmin,
                                           std::int64_t userId, QWidget* parent)
    : AccountScreen(customerPolicy(), parent),
      customerId_(customerId),
      isAdmin_(isAdmin),
      userId_(userId) {
    LedgerCard* card = headerCard();
    dueLine_ = new QLabel(card);
    dueLine_->setObjectName(QStringLiteral("dueLine"));
    cardBody()->addWidget(dueLine_);
    auto* limitRow = new QWidget(card);
    auto* limitLayout = new QHBoxLayout(limitRow);
    limitLayout->setContentsMargins(0, 0, 0, 0);
    limitLine_ = new QLabel(limitRow);
    limitLine_->setObjectName(QStringLiteral("limitLine"));
    limitLine_->setWordWrap(true);
    limitLayout->addWidget(limitLine_, 1);
    // Only the administrator gets the Set limit button; editCreditLimit checks isAdmin_ again as
    // well.
    if (isAdmin_) {
        auto* edit = new QPushButton(QStringLiteral("Set limit"), limitRow);
        edit->setObjectName(QStringLiteral("setCreditLimit"));
        edit->setProperty("variant", "text");
        edit->setAutoDefault(false);
        connect(edit, &QPushButton::clicked, this,
                [this] { runGuarded(this, [&] { editCreditLimit(); }); });
        limitLayout->addWidget(edit);
    }
    cardBody()->addWidget(limitRow);
    // The contact block holds a divider, the phone row and the notes. fillCard hides it when there
    // is neither phone nor notes.
    contact_ = new QWidget(card);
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
    notes_ = makeNotesLabel(contact_);
    contactLayout->addWidget(notes_);
    cardBody()->addWidget(contact_);
}

// All store reads happen here, and the screen's fields change only when the returned closure runs.
// Users become an id-to-name map for the "by" captions, and users without an id are skipped.
std::function<void()> CustomerDetailScreen::readAccount(DatabaseHelper& store) {
    auto customer = store.getCustomer(customerId_);
    auto entries = store.getCreditEntries(customerId_);
    auto users = store.getAllUsers();
    auto limit = credit_limits::limitOf(store, customerId_);
    return [this, customer = std::move(customer), entries = std::move(entries),
            users = std::move(users), limit]() mutable {
        customer_ = std::move(customer);
        limit_ = limit;
        entries_ = std::move(entries);
        userNames_.clear();
        for (const AppUser& u : users)
            if (u.id) userNames_.insert(*u.id, u.name);
    };
}

const Party* CustomerDetailScreen::party() const {
    return customer_ ? &*customer_ : nullptr;
}

// With no customer loaded, the summary is built from an empty Customer and whatever entries are
// held.
CustomerSummary CustomerDetailScreen::summary() const {
    return summariseCustomer(customer_.value_or(Customer{}), entries_);
}

void CustomerDetailScreen::fillCard() {
    LedgerCard* card = headerCard();
    const std::int64_t now = clockNowMs();
    const CustomerSummary s = summary();
    // Overdue is judged against the current clock on each fill, so the same data can turn overdue
    // on a later reload.
    const bool overdue = s.isOverdue(now);
    switch (standingOf(s.balance)) {
        case Standing::Owing:
            card->setHeading(QStringLiteral("OWES YOU"));
            break;
        case Standing::Settled:
            card->setHeading(QStringLiteral("ALL SETTLED"));
            break;
        case Standing::InCredit:
            card->setHeading(QStringLiteral("HAS CREDIT WITH YOU"));
            break;
    }
    // The figure is red when overdue, orange when owing, and green otherwise. The amount is shown
    // as an absolute value, so the heading alone tells whether the customer owes or is in credit.
    const QColor figure = overdue ? pos::kRed : s.isOwing() ? pos::kOrange : pos::kGreen;
    card->setFigure(usdCents(std::abs(s.balance)), figure);
    card->setLine(QString(), pos::kMutedText);
    card->setAlert(overdue);
    // The due line appears only for an owing customer with an oldest due date.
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
    // When over the limit, the limit is set and the excess is balance minus limit. For example, a
    // limit of 50 and a balance of 62.50 show "over the limit by" 12.50.
    const bool overLimit = isOverLimit(s.balance, limit_);
    limitLine_->setText(overLimit ? creditLimitText(limit_) + QStringLiteral(" \u2014 over the limit by ") +
                                        usd(s.balance - *limit_)
                                  : creditLimitText(limit_));
    // The overLimit property exposes the state on the widget itself.
    limitLine_->setProperty("overLimit", overLimit);
    limitLine_->setStyleSheet(QStringLiteral("color: %1; font-size: 13px; font-weight: %2;")
                                  .arg(pos::cssColour(overLimit ? pos::kRed : pos::kMutedText),
                                       overLimit ? QStringLiteral("700") : QStringLiteral("400")));
    // Runs after setAlert(overdue), so being over the limit can only switch the alert on.
    if (overLimit) card->setAlert(true);
    phone_->setText(customer_->phone);
    phoneRow_->setVisible(!customer_->phone.isEmpty());
    showNotes(notes_, customer_->notes);
    contact_->setVisible(!customer_->phone.isEmpty() || !customer_->notes.isEmpty());
}

// One row per entry in entries_ order, so a row index from the list is also the index removalOf
// uses.
QVector<LedgerRow> CustomerDetailScreen::historyRows() const {
    QVector<LedgerRow> rows;
    rows.reserve(entries_.size());
    for (const CreditEntry& e : entries_) {
        LedgerRow row;
        QColor colour;
        row.title = entryTitle(e, &colour);
        row.titleColour = colour;
        row.body = e.description;
        QStringList info{ledgerDate(e.timestamp)};
        // The author is added only when the entry has a user id whose name is known and not empty.
        if (e.userId && !userNames_.value(*e.userId).isEmpty())
            info << QStringLiteral("by ") + userNames_.value(*e.userId);
        // Only sale entries carry a pay-by date in their caption.
        if (e.type == QLatin1String(kEntrySale) && e.dueDate)
            info << QStringLiteral("pay by ") + ledgerDate(*e.dueDate);
        row.caption = info.join(QStringLiteral(" \u00B7 "));
        row.amount = (e.type == QLatin1String(kEntrySale) ? QStringLiteral("+") : kLedgerMinus) +
                     QLatin1Char(' ') + entryAmountText(e.amountUsd, e.currencyUsed, e.rate);
        row.amountColour = colour;
        // Rows of a checkout sale change only through the sale and its voids.
        row.deletable = isAdmin_ && !e.saleGroupId;
        rows.push_back(std::move(row));
    }
    return rows;
}

void CustomerDetailScreen::insertEntry(const CreditEntry& entry) {
    // The failure message promises nothing was written if the insert fails.
    writeAndReload(QStringLiteral("Could not save \u2014 nothing was recorded"),
                   [&](DatabaseHelper& store) { store.insertCreditEntry(entry); });
}

void CustomerDetailScreen::addDebt() {
    LedgerEntryOptions options;
    // A debt needs a description and asks for a due date. A payment below asks for neither.
    options.descriptionRequired = true;
    options.askDueDate = true;
    const auto input =
        askEntry(QStringLiteral("What for? e.g. \"Opening balance from paper book\""),
                 QStringLiteral("Add debt"), QStringLiteral("Add debt for "), options);
    if (!input) return;
    // A new entry carries no id, since the store assigns it. It carries the signed-in user and the
    // entered due date and timestamp.
    insertEntry(CreditEntry{std::nullopt, customerId_, kEntrySale, input->amountUsd,
                            input->currency, input->rate, input->description, std::nullopt, userId_,
                            input->dueDate, input->timestamp});
}

void CustomerDetailScreen::editCreditLimit() {
    if (!isAdmin_ || !customer_) return;
    // The dialog runs its own event loop, so the screen may be destroyed before it returns; the
    // guard catches that.
    QPointer<CustomerDetailScreen> self(this);
    const std::optional<CreditLimitAnswer> answer = askCreditLimit(this, customer_->name, limit_);
    // A cancelled dialog changes nothing. An answer with an empty limit removes the customer's
    // limit.
    if (!self || !answer) return;
    const std::int64_t now = clockNowMs();
    // The success snack appears only when writeAndReload reports the write succeeded.
    if (writeAndReload(QStringLiteral("Could not save the credit limit"), [&](DatabaseHelper& store) {
            credit_limits::setLimit(store, customerId_, answer->limitUsd, now);
        }))
        showSnack(this, creditLimitText(answer->limitUsd) + QStringLiteral(" saved"),
                  SnackKind::Success);
}

void CustomerDetailScreen::recordPayment() {
    const auto input = askEntry(QStringLiteral("Note (optional) \u2014 e.g. paid cash, EcoCash"),
                                QStringLiteral("Record payment"), QStringLiteral("Payment from "),
                                {});
    if (!input) return;
    insertEntry(CreditEntry{std::nullopt, customerId_, kEntryPayment, input->amountUsd,
                            input->currency, input->rate, input->description, std::nullopt, userId_,
                            std::nullopt, input->timestamp});
}

// Refuses non-administrators, out-of-range rows, checkout rows and rows without a stored id. The
// id is copied into the deleter, so it never reads entries_, which a reload replaces.
std::optional<AccountScreen::EntryRemoval> CustomerDetailScreen::removalOf(int row) const {
    if (!isAdmin_ || row < 0 || row >= entries_.size()) return std::nullopt;
    const CreditEntry& entry = entries_.at(row);
    if (entry.saleGroupId || !entry.id) return std::nullopt;
    const std::int64_t id = *entry.id;
    return EntryRemoval{
        QStringLiteral("Use this to correct a mistake. The balance will be recalculated."),
        [id](DatabaseHelper& store) { store.deleteCreditEntry(id); }};
}

void CustomerDetailScreen::saveContact(DatabaseHelper& store, const Party& updated) {
    store.updateCustomer(Customer{updated});
}

bool CustomerDetailScreen::deleteIfEmpty(DatabaseHelper& store) {
    return store.deleteCustomerIfEmpty(customerId_);
}

void CustomerDetailScreen::shareStatement() {
    if (!customer_) return;
    QString business;
    // If the business name can't be read, the statement isn't built and tryStore's message stands.
    if (!tryStore(this, QStringLiteral("Could not read the business name"), [&] {
            business = DatabaseHelper::instance().getBusinessSettings().businessName;
        }))
        return;
    const QString text = customerStatementText(business, *customer_, entries_, clockNowMs());
    const auto& share = platform().share;
    // With no share service on this platform, an error snack shows and nothing is shared.
    if (!share) {
        showSnack(this, QStringLiteral("Sharing is not available on this device"),
                  SnackKind::Error);
        return;
    }
    QPointer<CustomerDetailScreen> self(this);
    const bool shared = share->shareText(text, QStringLiteral("Statement for ") + customer_->name);
    // The snack is shown only if the screen outlived the share call and sharing reported success.
    if (self && shared)
        showSnack(this, QStringLiteral("Statement copied \u2014 paste it into a chat or message"),
                  SnackKind::Success);
}

}  // namespace kestrava
