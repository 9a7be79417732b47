/*
 * Sends receipts, slips and cash drawer pulses to the printer that PrinterSettings chooses.
 * Without a direct printer, receipts and slips go through PrintService, which returns whether it
 * printed. With one, they are built as byte jobs by the escpos writer and sent off the UI thread
 * through sendPrinterJob, which hands the result to a callback on the UI thread. Every failure is
 * shown as a snackbar through tell, over the front modal dialog when there is one. offerReceipt
 * runs a modal ReceiptOfferDialog whose print action reuses this same path.
 */
#include "app/screens/till/receipt_printing.h"

#include "app/models/sale_record.h"
#include "app/services/printing/escpos_writer.h"
#include "app/services/printing/print_service.h"
#include "app/services/printing/receipt_image_service.h"
#include "app/ui/dialogs/checkout_dialogs.h"
#include "app/ui/guard.h"
#include "app/ui/snackbar.h"

#include <QApplication>
#include <QFutureWatcher>
#include <QPointer>
#include <QWidget>

namespace kestrava {

namespace {

// Messages go over the dialog in front (the receipt offer), else over the screen.
void tell(QWidget* anchor, const QString& text, SnackKind kind, int ms = kSnackDefaultMs) {
    // The front modal dialog is preferred so the message is not hidden behind it; with no dialog
    // and no anchor, nothing is shown.
    QWidget* over = QApplication::activeModalWidget();
    if (!over) over = anchor;
    if (over) showSnack(over, text, kind, ms);
}

const QString kNoDirectPrinter = QStringLiteral(
    "No thermal printer is set up. Choose \"Thermal printer (direct)\" under Settings, "
    "Receipt Printer.");

}  // namespace

StatusCheck statusCheckFor(const PrinterSettings& printer) {
    // An unknown answer, an empty optional, counts as no, so only a printer known to answer status
    // requests gets a status check.
    return printer.answersStatusRequests().value_or(false) ? StatusCheck::Required
                                                           : StatusCheck::None;
}

void sendPrinterJob(QWidget* anchor, const PrinterTarget& target, const QByteArray& job,
                    StatusCheck check, std::function<void(const PrinterResult&)> done) {
    // The watcher is parented to anchor, and the lambda holds anchor as a QPointer so it can tell
    // whether the widget still exists when the job ends.
    auto* watcher = new QFutureWatcher<PrinterResult>(anchor);
    QObject::connect(watcher, &QFutureWatcher<PrinterResult>::finished, watcher,
                     [watcher, anchor = QPointer<QWidget>(anchor), done = std::move(done)] {
                         const PrinterResult result = watcher->result();
                         // deleteLater is used rather than delete because the watcher is still
                         // emitting finished at this point.
                         watcher->deleteLater();
                         // When anchor is gone, done is skipped and the result is dropped.
                         if (anchor) runGuarded(anchor, [&] { done(result); });
                     });
    // The finished connection is made before setFuture, so a future that has already finished
    // still reaches the lambda.
    watcher->setFuture(sendToPrinterAsync(target, job, PrinterLimits::current(), check));
}

namespace {

// The direct printer's job, with "Print failed: " and the reason when it did not print.
void printDirect(QWidget* anchor, const PrinterSettings& printer, const QByteArray& job) {
    const auto target = printer.directTarget();
    // With no direct target, only the message is shown and no job is sent.
    if (!target) {
        tell(anchor, QStringLiteral("Print failed: ") + kNoDirectPrinter, SnackKind::Error,
             kSnackImportFailureMs);
        return;
    }
    sendPrinterJob(anchor, *target, job, statusCheckFor(printer), [anchor](const PrinterResult& r) {
        // Success stays silent; only a failure is reported, along with the printer's reason.
        if (!r.ok)
            tell(anchor, QStringLiteral("Print failed: ") + r.error, SnackKind::Error,
                 kSnackImportFailureMs);
    });
}

}  // namespace

void printReceiptOn(QWidget* anchor, const BusinessSettings& settings, const ReceiptInputs& in) {
    const int width = printing::PrintService::getPaperWidthMm();
    const PrinterSettings printer = PrinterSettings::current();
    if (!printer.direct) {
        // The QPointer covers the synchronous print call: if anchor was destroyed during it, no
        // snackbar is shown.
        QPointer<QWidget> self(anchor);
        const bool printed = printing::PrintService::printReceipt(settings, in, width);
        if (self && !printed) showSnack(anchor, QStringLiteral("Print failed"), SnackKind::Error);
        return;
    }
    // The same paper width in millimetres feeds the byte job here and the system print call above.
    printDirect(anchor, printer, escpos::receiptJob(settings, in, width));
}

void printSlipOn(QWidget* anchor, const QList<printing::PrintService::SlipLine>& lines,
                 const QString& jobName) {
    const int width = printing::PrintService::getPaperWidthMm();
    const PrinterSettings printer = PrinterSettings::current();
    if (!printer.direct) {
        QPointer<QWidget> self(anchor);
        const bool printed = printing::PrintService::printSlip(lines, width, jobName);
        if (self && !printed) showSnack(anchor, QStringLiteral("Print failed"), SnackKind::Error);
        return;
    }
    printDirect(anchor, printer, escpos::slipJob(lines, width));
}

namespace {
void pulse(QWidget* anchor, const PrinterTarget& target) {
    // A pulse prints nothing: the paper and the cover do not matter to it.
    sendPrinterJob(anchor, target, escpos::drawerPulseJob(), StatusCheck::None,
                   [anchor](const PrinterResult& r) {
                       if (!r.ok)
                           tell(anchor, QStringLiteral("The cash drawer did not open: ") + r.error,
                                SnackKind::Error, kSnackImportFailureMs);
                   });
}
}  // namespace

void openDrawerAfterSale(QWidget* anchor, const QString& paymentMethod) {
    // Any payment method other than kPaymentCash returns here without a pulse.
    if (paymentMethod != QLatin1String(kPaymentCash)) return;
    const PrinterSettings printer = PrinterSettings::current();
    if (!printer.opensDrawerOnCashSale()) return;
    pulse(anchor, *printer.directTarget());
}

void openDrawerNow(QWidget* anchor) {
    const auto target = PrinterSettings::current().directTarget();
    if (!target) {
        // This is a warning rather than an error, because nothing failed; there is just no direct
        // printer to pulse.
        tell(anchor, kNoDirectPrinter, SnackKind::Warning, kSnackImportFailureMs);
        return;
    }
    pulse(anchor, *target);
}

void offerReceipt(QWidget* anchor, const BusinessSettings& settings, const ReceiptInputs& in,
                  const QString& title) {
    // The print and share actions capture self and their own copies of settings and in, and do
    // nothing once the anchor is gone.
    QPointer<QWidget> self(anchor);
    ReceiptOfferDialog offer(
        ReceiptService::buildReceipt(in), QString(),
        [self, settings, in] {
            if (self) printReceiptOn(self, settings, in);
        },
        [self, settings, in] {
            if (!self) return;
            // A failure to build or share the image becomes a snackbar carrying the exception's
            // message.
            try {
                ReceiptImageService::shareReceiptImage(
                    ReceiptImageService::buildReceiptImage(settings, in));
            } catch (const std::exception& e) {
                QWidget* over = QApplication::activeModalWidget();
                showSnack(over ? over : self.data(),
                          QStringLiteral("Receipt not shared: ") + QString::fromUtf8(e.what()),
                          SnackKind::Error, kSnackImportFailureMs);
            }
        },
        anchor, title);
    // exec() blocks until the offer is closed, and the print and share actions run from within it.
    offer.exec();
}

}  // namespace kestrava
