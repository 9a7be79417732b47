/*
 * Takes a cashier through returning items from an earlier sale: find the sale by day or by
 * reference, choose what comes back, get approval, record the return, then open the drawer and
 * offer the receipt. findSaleAndReturn hands the chosen sale line to returnItemsOf, which reads
 * the whole returnable checkout from that one line. A QPointer to the anchor is checked after each
 * modal step, since the widget can be gone once a dialog closes. Both answer true only when a
 * return was recorded.
 */
#include "app/screens/reports/sale_return_flow.h"

#include "app/db/database_helper.h"
#include "app/platform/platform.h"
#include "app/screens/reports/sales_history_screen.h"
#include "app/screens/till/receipt_printing.h"
#include "app/services/checkout_service.h"
#include "app/services/counter/return_receipt.h"
#include "app/services/counter/returns.h"
#include "app/services/printing/print_service.h"
#include "app/ui/dialogs/approval_prompt.h"
#include "app/ui/dialogs/checkout_dialogs.h"
#include "app/ui/dialogs/find_sale_dialog.h"
#include "app/ui/dialogs/return_dialog.h"
#include "app/ui/guard.h"
#include "app/ui/snackbar.h"

#include <QDateTime>
#include <QPointer>

#include <exception>

namespace kestrava {

QString saleHeading(const SaleRecord& line) {
    // The reference comes from the sale group id when it is set and non-empty, otherwise from the
    // sale's uuid, otherwise from an empty string.
    const QString key = line.saleGroupId && !line.saleGroupId->isEmpty()
                            ? *line.saleGroupId
                            : line.saleUuid.value_or(QString());
    return paymentName(line.ecocashCode) + QStringLiteral(" \u00B7 ") +
           printing::PrintService::formatDate(QDateTime::fromMSecsSinceEpoch(line.timestamp)) +
           QStringLiteral(" \u00B7 Ref ") + receiptReference(key);
}

// Answers false on every failure, cancel or refusal before the return is stored.
bool returnItemsOf(QWidget* anchor, const SaleRecord& anyLine, std::int64_t userId) {
    QPointer<QWidget> self(anchor);
    DatabaseHelper& store = DatabaseHelper::instance();
    ReturnableCheckout checkout;
    QMap<std::int64_t, QString> names;
    try {
        checkout = readReturnable(store, anyLine);
        for (const Product& p : store.getProducts())
            if (p.id) names[*p.id] = p.name;
    } catch (const std::exception&) {
        showSnack(anchor, QStringLiteral("Could not read the sale"), SnackKind::Error);
        return false;
    }
    bool anyLeft = false;
    // anyLeft turns true once any line still has a returnable quantity above zero; a sale already
    // fully returned stops here.
    for (qsizetype i = 0; i < checkout.lines.size(); ++i) anyLeft = anyLeft || checkout.returnable(i) > 0;
    if (!anyLeft) {
        showSnack(anchor, QStringLiteral("Nothing of this sale can come back"), SnackKind::Warning);
        return false;
    }
    // checkout.lines is non-empty here, since at least one line was found returnable above.
    ReturnDialog dialog(checkout, names, saleHeading(checkout.lines.first()), anchor);
    if (dialog.exec() != QDialog::Accepted || !self) return false;
    const ReturnChoice& choice = dialog.choice();
    // A cashier's return may need the administrator's PIN (the shop's setting).
    const std::optional<QString> approvedBy =
        requestApproval(anchor, userId, QStringLiteral("Return items: ") + choice.reason);
    // No approver means the approval was refused or cancelled, so nothing is recorded.
    if (!self || !approvedBy) return false;

    ReturnRequest request;
    request.original = checkout.lines.first();
    request.take = choice.take;
    request.reason = choice.reason;
    request.restock = choice.restock;
    request.cashForEcoCash = choice.cashForEcoCash;
    request.cashierId = userId;
    request.approvedBy = *approvedBy;
    request.timestamp = clockNowMs();
    ReturnResult result;
    ReceiptInputs inputs;
    BusinessSettings settings;
    try {
        result = recordReturn(store, request);
    } catch (const ReturnRefused& e) {
        showSnack(anchor, QString::fromStdString(e.what()), SnackKind::Error, kSnackImportFailureMs);
        return false;
    } catch (const std::exception&) {
        // Nothing of the return was stored.
        showSnack(anchor, QStringLiteral("Could not record the return"), SnackKind::Error);
        return false;
    }
    // The return is already stored, so failing to read its receipt still answers true.
    try {
        inputs = returnReceiptInputs(store, result, request.original);
        settings = store.getBusinessSettings();
    } catch (const std::exception&) {
        showSnack(anchor, QStringLiteral("Return recorded; its receipt could not be read"),
                  SnackKind::Warning);
        return true;
    }
    // Once, and only for cash paid back.
    openDrawerAfterSale(anchor, result.paymentCode);
    // The receipt's REFUND line says what to pay back.
    offerReceipt(anchor, settings, inputs, QStringLiteral("Return recorded"));
    return true;
}

bool findSaleAndReturn(QWidget* anchor, std::int64_t userId) {
    QPointer<QWidget> self(anchor);
    DatabaseHelper& store = DatabaseHelper::instance();
    FindSaleDialog dialog(
        [anchor, &store](const std::optional<QDate>& day, const QString& reference) {
            QList<SaleRecord> found;
            // A reference is looked for over every line: off the UI thread.
            runBusyWork(anchor, QStringLiteral("Finding the sale\u2026"), [&] {
                // A given day takes precedence over the reference.
                found = day ? checkoutsOfDay(store, *day) : checkoutsByReference(store, reference);
            });
            return found;
        },
        [](const SaleRecord& line) { return saleHeading(line); },
        QDateTime::fromMSecsSinceEpoch(clockNowMs()).date(), anchor);
    // No chosen line means the cashier closed the dialog without picking a sale.
    if (dialog.exec() != QDialog::Accepted || !self || !dialog.chosen()) return false;
    return returnItemsOf(anchor, *dialog.chosen(), userId);
}

}  // namespace kestrava
