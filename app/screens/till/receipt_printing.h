#pragma once

#include "app/models/product.h"
#include "app/services/printing/print_service.h"
#include "app/services/printing/receipt_printer.h"
#include "app/services/printing/receipt_service.h"

#include <QByteArray>
#include <QString>

#include <functional>

class QWidget;

namespace kestrava {

// Prints a receipt on the printer chosen in the settings: through the system print dialog, or
// straight to the thermal printer off the UI thread. A failure says "Print failed" (with the
// reason for a direct printer) over whatever window is in front; the sale stays as it is and
// printing can be tried again. Never opens the cash drawer.
void printReceiptOn(QWidget* anchor, const BusinessSettings& settings, const ReceiptInputs& in);

// Offers a recorded checkout's receipt (a reprint, a return): print it as above, or share it as
// a picture; `title` heads the offer. Returns when the offer is closed.
void offerReceipt(QWidget* anchor, const BusinessSettings& settings, const ReceiptInputs& in,
                  const QString& title);

// Prints another slip (the cash-up) the same way: the system print dialog, or the thermal printer
// in its own characters. A failure says "Print failed" like a receipt's.
void printSlipOn(QWidget* anchor, const QList<printing::PrintService::SlipLine>& lines,
                 const QString& jobName);

// The drawer pulse after a recorded sale: only for cash, and only when a direct printer is
// chosen with "Open the cash drawer on cash sales" on.
void openDrawerAfterSale(QWidget* anchor, const QString& paymentMethod);

// "Open drawer" from the menu, for change without a sale. Says so when no direct printer is
// chosen.
void openDrawerNow(QWidget* anchor);

// Sends one job to the direct printer within the limits in the preferences and calls `done`
// with the result on the UI thread, as long as `anchor` lives. Returns at once.
void sendPrinterJob(QWidget* anchor, const PrinterTarget& target, const QByteArray& job,
                    StatusCheck check, std::function<void(const PrinterResult&)> done);

// How a printed job ends on the chosen printer: asking for its status when it answered at its
// test print, else not at all.
StatusCheck statusCheckFor(const PrinterSettings& printer);

}  // namespace kestrava
