#pragma once

#include "app/models/ledger.h"
#include "app/ui/screen.h"
#include "app/utils/ledger/ledger_format.h"

#include <QString>
#include <QVector>

#include <cstdint>
#include <functional>
#include <optional>

class QLabel;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;
class QWidget;

namespace kestrava {

class DatabaseHelper;
class LedgerCard;
class LedgerListView;
struct LedgerRow;

// What tells one kind of account from another on its screen: the words, the two entry buttons
// and which title-bar actions it offers. The store calls are the subclass's own.
struct AccountPolicy {
    struct EntryButton {
        QString label;
        QString objectName;
    };
    QString screenName;       // the objectName
    QString title;            // the title bar's text before the account is read
    EntryButton firstEntry;   // filled
    EntryButton secondEntry;  // outlined
    bool shareable = false;   // offers "Share statement"
    QString loadFailure;      // "Could not load this customer"
    QString editTitle;        // the contact dialog's title
    QString notesHint;        // its notes field's hint; empty: the customer's
    QString saveFailure;      // an edit that could not be stored
    QString deleteTitle;      // "Delete customer?"
    QString deleteRule;       // said after "Remove <name>"
    QString deleteFailure;    // the delete could not run
    QString hasHistory;       // the account was kept: it has entries
};

// One account (a customer or a supplier): a title bar with its name, a header card with the
// balance and contact details, two entry buttons under it and the history beside it. Editing,
// deleting the account only while it has no history, and deleting an entry after asking are
// the same for every kind; a subclass reads and writes its own records and fills the card.
class AccountScreen : public Screen {
    Q_OBJECT
  public:
    void loadData() final;
    void editAccount();
    void deleteAccount();
    void deleteEntry(int row);

    bool isLoading() const { return loading_; }
    LedgerListView* history() const { return history_; }
    LedgerCard* headerCard() const { return card_; }

  protected:
    AccountPolicy policy_;
    RatesMap rates_{{QStringLiteral("USD"), 1.0}};

    AccountScreen(AccountPolicy policy, QWidget* parent);

    // Reads the account and its entries; the returned step keeps them. Nothing is kept when
    // a read throws, so a failed reload leaves the screen as it was.
    virtual std::function<void()> readAccount(DatabaseHelper& store) = 0;
    // The account as read; none while it does not exist (the screen keeps its spinner).
    virtual const Party* party() const = 0;
    virtual void fillCard() = 0;
    virtual QVector<LedgerRow> historyRows() const = 0;
    virtual void firstEntry() = 0;
    virtual void secondEntry() = 0;
    virtual void shareStatement() {}
    // Deletes the account when it has no entries; false when it was kept.
    virtual bool deleteIfEmpty(DatabaseHelper& store) = 0;
    virtual void saveContact(DatabaseHelper& store, const Party& updated) = 0;
    // Asks before deleting entry `row` with this text; none when it cannot be deleted here.
    struct EntryRemoval {
        QString confirmText;
        std::function<void(DatabaseHelper&)> remove;
    };
    virtual std::optional<EntryRemoval> removalOf(int row) const = 0;
    virtual bool mayDeleteAccount() const { return true; }

    // The ledger entry dialog titled `titleLead` and the account's name; none when cancelled
    // or when the screen or the account went away meanwhile.
    std::optional<LedgerEntryInput> askEntry(const QString& hint, const QString& confirm,
                                             const QString& titleLead,
                                             const LedgerEntryOptions& options);
    // A store write, then a reload; false (and said in red) when the write failed.
    bool writeAndReload(const QString& failure, const std::function<void(DatabaseHelper&)>& write);

    QVBoxLayout* cardBody() const;
    // The account's notes in the card: muted, wrapped, as typed; hidden while empty.
    static QLabel* makeNotesLabel(QWidget* parent);
    static void showNotes(QLabel* label, const QString& notes);

  private:
    void refresh();

    bool loading_ = true;
    QLabel* title_;
    QToolButton* shareButton_ = nullptr;
    QToolButton* editButton_;
    QToolButton* deleteButton_;
    QStackedWidget* body_;
    LedgerCard* card_;
    QStackedWidget* historyStack_;
    LedgerListView* history_;
};

}  // namespace kestrava
