#pragma once

#include "app/screens/ledgers/ledger_widgets.h"
#include "app/services/sheets/spreadsheet_export.h"
#include "app/ui/screen.h"

#include <QString>

#include <functional>

class QStackedWidget;
class QVBoxLayout;

namespace kestrava {

class LedgerListView;

// How one of the owner's ledger lists is set up: its title and export, its list, its round
// add button, and the spacing of the page it lies on.
struct AccountListSetup {
    QString screenName;  // the objectName
    QString title;
    std::function<ExportRequest()> exportRequest;
    QString listName;
    LedgerIconKind addIcon = LedgerIconKind::Plus;
    QString addLabel;  // the add button's accessible name
    QString addName;   // and its objectName
    int pageSpacing = 12;
};

// The shape the customers, suppliers and expenses lists share: a title bar with the
// spreadsheet export, a spinner until the first read, then a page holding the list, with a
// round add button floating over its bottom corner (the list keeps the band under it free).
// A subclass places the list and what goes with it on page(), and reads its rows.
class AccountListScreen : public Screen {
    Q_OBJECT
  public:
    bool isLoading() const { return loading_; }
    LedgerListView* list() const { return list_; }

  protected:
    AccountListScreen(const AccountListSetup& setup, QWidget* parent);

    // The floating button's action.
    virtual void addRecord() = 0;
    // Once the page is laid out: the first read, after the single-device notice when asked.
    void startLoading(bool askSingleDevice);

    QWidget* page() const { return page_; }
    QVBoxLayout* pageLayout() const { return pageLayout_; }
    void showSpinner();
    void showPage();

    // A head for the list: its first row, so on a short screen it scrolls away with the rows
    // and leaves the room to them. Fill its layout, then hand it to the list.
    static QWidget* makeListHead(const QString& name, QVBoxLayout** layout);

    bool loading_ = true;

  private:
    QStackedWidget* body_;
    QWidget* page_;
    QVBoxLayout* pageLayout_;
    LedgerListView* list_;
};

}  // namespace kestrava
