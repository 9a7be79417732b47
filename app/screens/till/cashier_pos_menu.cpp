// The till's side menu: the other screens, device sync and signing out.
#include "app/screens/till/cashier_pos_screen.h"

#include "app/db/database_helper.h"
#include "app/models/sale_record.h"
#include "app/screens/signin/about_screen.h"
#include "app/screens/reports/admin_reports_screen.h"
#include "app/screens/settings/admin_settings_screen.h"
#include "app/screens/reports/cashup_screen.h"
#include "app/screens/ledgers/credit/credit_book_screen.h"
#include "app/screens/ledgers/money_overview_screen.h"
#include "app/screens/till/drawer_cash_dialog.h"
#include "app/screens/till/pos_side_menu.h"
#include "app/screens/till/receipt_printing.h"
#include "app/screens/reports/sales_history_report_screen.h"
#include "app/screens/reports/sales_history_screen.h"
#include "app/screens/ledgers/suppliers/suppliers_screen.h"
#include "app/services/checkout_service.h"
#include "app/services/sync/sync_secret_store.h"
#include "app/services/sync/sync_service.h"
#include "app/ui/guard.h"
#include "app/ui/navigation.h"
#include "app/ui/theme/pos_style.h"
#include "app/ui/snackbar.h"
#include "app/ui/dialogs/sync_dialogs.h"
#include "app/ui/widgets/widgets.h"
#include "app/utils/ledger/ledger_format.h"

#include <QDateTime>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <exception>

namespace kestrava {

// Admins open the history with no user id and cashiers with their own id. The connection to the
// history's destroyed signal reloads stock and alerts once the pushed screen is gone.
void CashierPosScreen::openSalesHistory() {
    auto* history =
        new SalesHistoryScreen(isAdmin_ ? std::nullopt : std::optional<std::int64_t>(userId_));
    // Stock voided back there shows here as soon as the cashier is back.
    connect(history, &QObject::destroyed, this,
            [this] { runGuarded(this, [this] { loadData(); }); });
    pushScreen(this, history);
}

void CashierPosScreen::openSideMenu() {
    sideMenu_->open();
}

// Dispatches each side-menu entry either to a method here or to a newly pushed screen. OpenDrawer
// is ignored for non-admins even if the menu sends it. The Cashup entry builds its screen with no
// user id, unlike the cash-up offered at log-out.
void CashierPosScreen::onMenuAction(PosMenuAction action) {
    switch (action) {
        case PosMenuAction::ImportStockPatch:
            importStockPatch();
            break;
        case PosMenuAction::ExportSales:
            exportSales();
            break;
        case PosMenuAction::ImportAck:
            importAck();
            break;
        case PosMenuAction::ResetSyncPassphrase:
            resetSyncPassphrase();
            break;
        case PosMenuAction::MoneyAtAGlance:
            pushScreen(this, new MoneyOverviewScreen(userId_));
            break;
        case PosMenuAction::CreditBook:
            pushScreen(this, new CreditBookScreen(isAdmin_, userId_));
            break;
        case PosMenuAction::Suppliers:
            pushScreen(this, new SuppliersScreen);
            break;
        case PosMenuAction::BusinessSettings:
            pushScreen(this, new AdminSettingsScreen(userId_));
            break;
        case PosMenuAction::SalesReports:
            pushScreen(this, new AdminReportsScreen());
            break;
        case PosMenuAction::SalesHistoryPdf:
            pushScreen(this, new SalesHistoryReportScreen());
            break;
        case PosMenuAction::About:
            pushScreen(this, new AboutScreen);
            break;
        case PosMenuAction::LogOut:
            handleLogout();
            break;
        case PosMenuAction::OpenDrawer:
            if (isAdmin_) openDrawerNow(this);
            break;
        // Braces give the local cashup variable its own scope inside the switch. The signed-in
        // name is set on the view before the screen is pushed.
        case PosMenuAction::Cashup: {
            auto* cashup = new CashupScreen();
            cashup->view()->setSignedIn(cashierName_);
            pushScreen(this, cashup);
            break;
        }
        case PosMenuAction::CashInOut:
            showDrawerCashDialog(this, userId_, cashierName_);
            break;
    }
}

// Runs the file picker and import through a SyncService bound to this screen's sync UI. Any
// exception becomes an error result, so cancel, success and failure are all reported by
// showImportResult. The QPointer is checked afterwards because the picker and any prompts can run
// nested event loops, and this screen may be destroyed before the import returns.
void CashierPosScreen::importStockPatch() {
    QPointer<CashierPosScreen> self(this);
    ImportResult result;
    try {
        DesktopSyncUi ui(this);
        SyncService sync(ui, &DatabaseHelper::instance());
        result = sync.pickAndImportFile();
    } catch (const std::exception& e) {
        result.kind = ImportKind::error;
        result.message = QString::fromUtf8(e.what());
    }
    if (self) showImportResult(result);
}

// Both entries import whatever the picked file holds.
void CashierPosScreen::importAck() {
    importStockPatch();
}

// Only failures are reported here; no success message is shown in this method. A failure snack is
// shown only if the screen still exists after the export.
void CashierPosScreen::exportSales() {
    QPointer<CashierPosScreen> self(this);
    // A copy: the export can wait in nested event loops (keyring, dialogs) longer than this
    // screen lives.
    const QString cashierName = cashierName_;
    try {
        DesktopSyncUi ui(this);
        SyncService sync(ui, &DatabaseHelper::instance());
        sync.exportUnsyncedSales(cashierName);
    } catch (const std::exception& e) {
        if (self)
            showSnack(this, QStringLiteral("Export failed: ") + QString::fromUtf8(e.what()),
                      SnackKind::Error, kSnackImportFailureMs);
    }
}

// Cancelled imports show nothing. Error and unrecognized results show a red snack for
// kSnackImportFailureMs, and any other kind shows a green one for 3000 ms. Only patch and sales
// imports reload the till's data. For example, a sales file shows its message for 3 s and then
// calls loadData.
void CashierPosScreen::showImportResult(const ImportResult& result) {
    if (result.kind == ImportKind::cancelled) return;
    const bool failed = result.kind == ImportKind::error || result.kind == ImportKind::unrecognized;
    showSnack(this, result.message, failed ? SnackKind::Error : SnackKind::Success,
              failed ? kSnackImportFailureMs : 3000);
    if (result.kind == ImportKind::patch || result.kind == ImportKind::sales) loadData();
}

// Asks for confirmation in a modal dialog and clears the stored sync passphrase only when Reset is
// pressed. The QPointer is checked after exec, because the dialog's event loop can outlive this
// screen.
void CashierPosScreen::resetSyncPassphrase() {
    QPointer<CashierPosScreen> self(this);
    QDialog dialog(this);
    dialog.setWindowTitle(QStringLiteral("Reset sync passphrase?"));
    dialog.setMinimumWidth(400);
    auto* layout = new QVBoxLayout(&dialog);
    auto* title = new QLabel(dialog.windowTitle(), &dialog);
    title->setStyleSheet(QStringLiteral("font-size: 17px; font-weight: bold;"));
    layout->addWidget(title);
    auto* text = new QLabel(
        QStringLiteral("Use this only if syncing keeps failing because the two devices were "
                       "set up with different passphrases. You'll be asked to enter a new "
                       "shared passphrase next time you sync."),
        &dialog);
    text->setWordWrap(true);
    layout->addWidget(text);
    auto* buttons = new QHBoxLayout;
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), &dialog);
    cancel->setObjectName(QStringLiteral("Cancel"));
    cancel->setProperty("variant", "text");
    // Neither button is auto-default, so the focus landing on one does not make it the button
    // Enter presses.
    cancel->setAutoDefault(false);
    auto* reset = new QPushButton(QStringLiteral("Reset"), &dialog);
    reset->setObjectName(QStringLiteral("Reset"));
    reset->setAutoDefault(false);
    reset->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; }")
                             .arg(pos::cssColour(pos::kRed)));
    buttons->addStretch();
    buttons->addWidget(cancel);
    buttons->addWidget(reset);
    layout->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    connect(reset, &QPushButton::clicked, &dialog, &QDialog::accept);
    // Cancel, Escape and closing the window all reject the dialog and end here with nothing
    // changed.
    if (dialog.exec() != QDialog::Accepted || !self) return;
    try {
        DesktopSyncUi ui(this);
        SyncService sync(ui, &DatabaseHelper::instance());
        // SecretStoreError is caught before the general handler, so its own message is shown as
        // is. Any other exception gets the "Could not clear" prefix.
        sync.resetSyncPassphrase();
    } catch (const SecretStoreError& e) {
        // The old key is still stored: never report a reset that did not happen.
        if (self)
            showSnack(this, QString::fromUtf8(e.what()), SnackKind::Error, kSnackImportFailureMs);
        return;
    } catch (const std::exception& e) {
        if (self)
            showSnack(this,
                      QStringLiteral("Could not clear the sync passphrase: ") +
                          QString::fromUtf8(e.what()),
                      SnackKind::Error, kSnackImportFailureMs);
        return;
    }
    // Reached only when resetSyncPassphrase returned without throwing.
    if (self)
        showSnack(this, QStringLiteral("Sync passphrase cleared"), SnackKind::Info,
                  kSnackDefaultMs);
}

// Admins sign out at once. A cashier first sees a summary of their own sales since local midnight
// and can choose a cash-up instead of signing out.
void CashierPosScreen::handleLogout() {
    QPointer<CashierPosScreen> self(this);
    if (!isAdmin_) {
        const std::int64_t now = nowMs();
        QList<SaleRecord> rows;
        try {
            // If the sales cannot be read, the method returns before signOut, so the cashier stays
            // signed in.
            rows = DatabaseHelper::instance().getSalesBetween(localMidnightMs(localDate(now)),
                                                              now + 1);
        } catch (const std::exception&) {
            showSnack(this, QStringLiteral("Could not read today's sales"), SnackKind::Error);
            return;
        }
        int completed = 0;
        int voided = 0;
        int returned = 0;
        double total = 0.0;
        // Rows from other cashiers are skipped. Voided sales are counted but add nothing to the
        // total. Rows with negative qty are counted as returns and their amounts are still added.
        // For example, sales of 10 and 5 plus a return stored as -3 give 2 completed and a total
        // of 12.
        for (const SaleRecord& r : rows) {
            if (r.cashierId != userId_) continue;
            if (r.voided) {
                ++voided;
            } else if (r.qty < 0) {
                // A return is no sale; what it paid back comes off the total.
                ++returned;
                total += r.totalUsdEquiv;
            } else {
                ++completed;
                total += r.totalUsdEquiv;
            }
        }
        QDialog dialog(this);
        dialog.setWindowTitle(QStringLiteral("Today's Summary \u2014 ") + cashierName_);
        dialog.setMinimumWidth(360);
        auto* layout = new QVBoxLayout(&dialog);
        auto* title = new QLabel(dialog.windowTitle(), &dialog);
        title->setStyleSheet(QStringLiteral("font-size: 17px; font-weight: bold;"));
        layout->addWidget(title);
        // Each row is a 22-pixel glyph icon and a coloured label, and the label gets the given
        // object name.
        auto addRow = [&](const QString& glyph, const QString& text, const QColor& colour,
                          const char* name) {
            auto* row = new QHBoxLayout;
            auto* icon = new QLabel(&dialog);
            icon->setPixmap(pos::glyphIcon(glyph, colour, 22, true).pixmap(22, 22));
            auto* label = new QLabel(text, &dialog);
            label->setObjectName(QString::fromLatin1(name));
            label->setStyleSheet(
                QStringLiteral("color: %1; font-size: 15px;").arg(pos::cssColour(colour)));
            row->addWidget(icon);
            row->addWidget(label, 1);
            layout->addLayout(row);
        };
        addRow(QStringLiteral("\u2261"),
               QString::number(completed) + QStringLiteral(" sale(s) completed"), pos::kText,
               "completedRow");
        addRow(QStringLiteral("$"), QStringLiteral("Total: $") + centsMoney(total), pos::kText,
               "totalRow");
        // The voided and returned rows appear only when their counts are above zero. The completed
        // and total rows always appear.
        if (voided > 0)
            addRow(QStringLiteral("\u00D7"),
                   QString::number(voided) + QStringLiteral(" sale(s) voided"), pos::kRed,
                   "voidedRow");
        if (returned > 0)
            addRow(QStringLiteral("\u21A9"),
                   QString::number(returned) + QStringLiteral(" item(s) returned"), pos::kOrange,
                   "returnedRow");
        // The cash-up takes the whole window in place of the summary; the log-out waits for it.
        auto* cashup = new QPushButton(QStringLiteral("Cash-up"), &dialog);
        cashup->setObjectName(QStringLiteral("Cash-up"));
        cashup->setAutoDefault(false);
        layout->addWidget(cashup);
        // Cash-up and Log Out both close the dialog, so this flag records which of the two was
        // pressed. Escape or closing the window leaves it false, and the method goes on to sign
        // out.
        bool cashupChosen = false;
        connect(cashup, &QPushButton::clicked, &dialog, [&dialog, &cashupChosen] {
            cashupChosen = true;
            dialog.reject();
        });
        auto* logOut = new QPushButton(QStringLiteral("Log Out"), &dialog);
        logOut->setObjectName(QStringLiteral("Log Out"));
        layout->addWidget(logOut);
        // Enter is the log-out this dialog is for, never the cash-up above it.
        logOut->setDefault(true);
        logOut->setFocus();
        connect(logOut, &QPushButton::clicked, &dialog, &QDialog::accept);
        dialog.exec();
        // exec runs a nested event loop, so this screen may have been deleted while the dialog was
        // open.
        if (!self) return;
        if (cashupChosen) {
            // This cash-up is tied to the cashier's id. Returning here skips signOut, so the
            // session stays open while the cash-up is done.
            auto* own = new CashupScreen(userId_);
            own->view()->setSignedIn(cashierName_);
            pushScreen(this, own);
            return;
        }
    }
    signOut(this);
}

}  // namespace kestrava
