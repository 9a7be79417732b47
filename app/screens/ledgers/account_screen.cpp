/*
 * Builds the screen shared by every kind of account. The title bar's share, edit and delete
 * buttons start hidden. The body is a stack whose page 0 is a loading spinner and whose page 1
 * holds the card, the two entry buttons and the history. The constructor wires each button through
 * guarded callbacks and leaves the first load to the next event-loop turn. loadData gets a keep
 * step and the rates inside one try, applies both only when neither read threw, and then refresh
 * either shows the account or keeps the spinner. Writes go through writeAndReload. Each dialog is
 * followed by a QPointer check because the screen may be destroyed while it is open.
 */
#include "app/screens/ledgers/account_screen.h"

#include "app/db/database_helper.h"
#include "app/screens/ledgers/ledger_list.h"
#include "app/screens/ledgers/ledger_widgets.h"
#include "app/ui/dialogs/ledger_dialogs.h"
#include "app/ui/guard.h"
#include "app/ui/navigation.h"
#include "app/ui/theme/pos_style.h"
#include "app/ui/snackbar.h"
#include "app/ui/widgets/widgets.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>

namespace kestrava {

AccountScreen::AccountScreen(AccountPolicy policy, QWidget* parent)
    : Screen(parent), policy_(std::move(policy)) {
    setObjectName(policy_.screenName);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    QList<QWidget*> actions;
    if (policy_.shareable) {
        shareButton_ =
            titleBarButton(LedgerIconKind::Share, QStringLiteral("Share statement"), this);
        actions << shareButton_;
    }
    editButton_ = titleBarButton(LedgerIconKind::Edit, QStringLiteral("Edit"), this);
    deleteButton_ = titleBarButton(LedgerIconKind::Bin, QStringLiteral("Delete"), this);
    actions << editButton_ << deleteButton_;
    QFrame* bar = makeTitleBar(policy_.title, this, actions);
    title_ = bar->findChild<QLabel*>(QStringLiteral("screenTitle"));
    root->addWidget(bar);
    // Each action stays hidden until refresh finds an account. Refresh then shows share and edit,
    // and shows delete only when mayDeleteAccount allows it.
    for (QWidget* b : actions) b->hide();

    body_ = new QStackedWidget(this);
    root->addWidget(body_, 1);
    // This becomes index 0. Refresh returns to it whenever party() is null.
    body_->addWidget(pos::makeLoadingPage(body_));

    auto* page = new QWidget(body_);
    auto* columns = new QHBoxLayout(page);
    columns->setContentsMargins(16, 16, 16, 0);
    columns->setSpacing(18);

    auto* leftPanel = new QWidget(page);
    auto* left = new QVBoxLayout(leftPanel);
    left->setContentsMargins(0, 0, 0, 16);
    left->setSpacing(12);
    // The subclass fills the card's body once it is constructed.
    card_ = new LedgerCard(QString(), leftPanel);
    left->addWidget(card_);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    auto* first = new QPushButton(policy_.firstEntry.label, leftPanel);
    first->setObjectName(policy_.firstEntry.objectName);
    first->setMinimumHeight(44);
    auto* second = new QPushButton(policy_.secondEntry.label, leftPanel);
    second->setObjectName(policy_.secondEntry.objectName);
    second->setProperty("variant", QStringLiteral("outlined"));
    second->setMinimumHeight(44);
    buttons->addWidget(first, 1);
    buttons->addWidget(second, 1);
    left->addLayout(buttons);
    left->addStretch();
    leftPanel->setMinimumWidth(320);
    leftPanel->setMaximumWidth(420);
    columns->addWidget(leftPanel, 2);

    const LedgerHistoryColumn history = makeLedgerHistoryColumn(page);
    historyStack_ = history.stack;
    history_ = history.list;
    columns->addLayout(history.layout, 3);
    // The card-and-history page is index 1.
    body_->addWidget(page);

    connect(first, &QPushButton::clicked, this, guarded(this, [this] { firstEntry(); }));
    connect(second, &QPushButton::clicked, this, guarded(this, [this] { secondEntry(); }));
    if (shareButton_)
        connect(shareButton_, &QToolButton::clicked, this,
                guarded(this, [this] { shareStatement(); }));
    connect(editButton_, &QToolButton::clicked, this, guarded(this, [this] { editAccount(); }));
    connect(deleteButton_, &QToolButton::clicked, this, guarded(this, [this] { deleteAccount(); }));
    connect(history_, &LedgerListView::deleteTapped, this,
            [this](int row) { runGuarded(this, [&] { deleteEntry(row); }); });

    // A virtual call made from the base constructor would not reach the subclass, so the load
    // waits until construction is done. If a load has already succeeded by then, loading_ is false
    // and this one is skipped.
    QTimer::singleShot(0, this, guarded(this, [this] {
                           if (loading_) loadData();
                       }));
}

QVBoxLayout* AccountScreen::cardBody() const {
    return card_->body();
}

QLabel* AccountScreen::makeNotesLabel(QWidget* parent) {
    auto* notes = new QLabel(parent);
    notes->setObjectName(QStringLiteral("notes"));
    notes->setWordWrap(true);
    notes->setTextFormat(Qt::PlainText);
    notes->setStyleSheet(QStringLiteral("color: %1;").arg(pos::cssColour(pos::kMutedText)));
    return notes;
}

void AccountScreen::showNotes(QLabel* label, const QString& notes) {
    label->setText(notes);
    label->setVisible(!notes.isEmpty());
}

void AccountScreen::loadData() {
    std::function<void()> keep;
    RatesMap rates;
    try {
        DatabaseHelper& store = DatabaseHelper::instance();
        // Both reads sit inside one try, and the keep step runs only after both returned. If
        // ratesMap throws, the previously read account and rates stay on screen.
        keep = readAccount(store);
        rates = store.ratesMap();
    } catch (const std::exception&) {
        // loading_ is left as it was, so a failed first load keeps the spinner showing.
        showSnack(this, policy_.loadFailure, SnackKind::Error);
        return;
    }
    keep();
    rates_ = std::move(rates);
    loading_ = false;
    refresh();
}

void AccountScreen::refresh() {
    // An account that does not exist (any more) keeps the spinner.
    const Party* account = party();
    if (!account) {
        body_->setCurrentIndex(0);
        return;
    }
    title_->setText(account->name);
    if (shareButton_) shareButton_->show();
    editButton_->show();
    deleteButton_->setVisible(mayDeleteAccount());

    fillCard();
    QVector<LedgerRow> rows = historyRows();
    const bool empty = rows.isEmpty();
    history_->rows()->setRows(std::move(rows));
    // The history stack shows its second page when there are no rows.
    historyStack_->setCurrentIndex(empty ? 1 : 0);
    body_->setCurrentIndex(1);
}

std::optional<LedgerEntryInput> AccountScreen::askEntry(const QString& hint, const QString& confirm,
                                                        const QString& titleLead,
                                                        const LedgerEntryOptions& options) {
    if (!party()) return std::nullopt;
    // The entry dialog runs a nested event loop, during which the screen or the account can go
    // away. Both are checked again before the input is returned.
    QPointer<AccountScreen> self(this);
    auto input =
        showLedgerEntryDialog(this, hint, rates_, confirm, titleLead + party()->name, options);
    if (!self || !party()) return std::nullopt;
    return input;
}

bool AccountScreen::writeAndReload(const QString& failure,
                                   const std::function<void(DatabaseHelper&)>& write) {
    // loadData runs only after the write succeeded. A failed write reports `failure` and leaves
    // the screen's data untouched.
    if (!tryStore(this, failure, [&] { write(DatabaseHelper::instance()); })) return false;
    loadData();
    return true;
}

void AccountScreen::deleteEntry(int row) {
    const std::optional<EntryRemoval> removal = removalOf(row);
    if (!removal) return;
    QPointer<AccountScreen> self(this);
    if (!confirmDialog(this, QStringLiteral("Delete this entry?"), removal->confirmText,
                       QStringLiteral("Delete"), true))
        return;
    // The confirm dialog is modal, so the screen may have been destroyed while it was open.
    if (!self) return;
    writeAndReload(QStringLiteral("Could not delete the entry"), removal->remove);
}

void AccountScreen::editAccount() {
    if (!party()) return;
    QPointer<AccountScreen> self(this);
    const auto input = promptContactDetails(
        this, policy_.editTitle, {party()->name, party()->phone, party()->notes}, policy_.notesHint);
    if (!self || !input || !party()) return;
    // Starting from a copy of the current account keeps every field the dialog does not edit.
    Party updated = *party();
    updated.name = input->name;
    updated.phone = input->phone;
    updated.notes = input->notes;
    writeAndReload(policy_.saveFailure,
                   [&](DatabaseHelper& store) { saveContact(store, updated); });
}

void AccountScreen::deleteAccount() {
    // The delete button is hidden when mayDeleteAccount is false, and this check refuses direct
    // calls in that case as well.
    if (!party() || !mayDeleteAccount()) return;
    QPointer<AccountScreen> self(this);
    if (!confirmDialog(this, policy_.deleteTitle,
                       QStringLiteral("Remove ") + party()->name + policy_.deleteRule,
                       QStringLiteral("Delete"), true))
        return;
    if (!self) return;
    bool deleted = false;
    if (!tryStore(this, policy_.deleteFailure,
                  [&] { deleted = deleteIfEmpty(DatabaseHelper::instance()); }))
        return;
    // deleteIfEmpty returns false when the account still has entries. In that case the screen
    // stays open with a warning instead of being popped.
    if (deleted) {
        popScreen(this);
        return;
    }
    showSnack(this, policy_.hasHistory, SnackKind::Warning, kSnackDefaultMs);
}

}  // namespace kestrava
