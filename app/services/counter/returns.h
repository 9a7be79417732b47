#pragma once

#include "app/models/sale_record.h"
#include "app/services/checkout_charge.h"

#include <QDate>
#include <QList>
#include <QString>

#include <cstdint>
#include <optional>
#include <stdexcept>

namespace kestrava {

class DatabaseHelper;

// A return the rules refuse; the message says why, for the person at the till.
class ReturnRefused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A sold checkout as a return sees it: its lines in the order the till added them and how many
// of each came back already.
struct ReturnableCheckout {
    QList<SaleRecord> lines;
    QList<std::int64_t> returned;  // parallel to lines

    bool isEmpty() const { return lines.isEmpty(); }
    // What can still come back of line i: sold less returned; nothing of a voided line.
    std::int64_t returnable(qsizetype i) const;
    // The refund, in cents of the paying currency, for taking back take[i] more of each line:
    // the charge of what remains before less the charge after. None when an amount is not a
    // number.
    ChargeCents refundCents(const QList<std::int64_t>& take) const;
};

// The checkout a line belongs to, read whole from the store: the sold lines (positive qty) that
// share its group id (the line alone when it has none).
ReturnableCheckout readReturnable(DatabaseHelper& store, const SaleRecord& anyLine);

// Checkouts for the return window to choose from, newest first, one line standing for each:
// those of a local day, or those whose receipt reference is `reference`.
QList<SaleRecord> checkoutsOfDay(DatabaseHelper& store, const QDate& day);
QList<SaleRecord> checkoutsByReference(DatabaseHelper& store, const QString& reference);

struct ReturnRequest {
    SaleRecord original;          // any line of the original checkout
    QList<std::int64_t> take;     // how many come back, parallel to the checkout's lines
    QString reason;
    bool restock = true;
    // For an EcoCash sale the owner may refund in cash; every other sale is paid back the way
    // it was paid.
    bool cashForEcoCash = false;
    QString approvedBy;  // '' when no approval was asked
    std::int64_t cashierId = 0;
    std::int64_t timestamp = 0;
};

struct ReturnResult {
    QString saleGroupId;      // the return's own checkout
    std::int64_t refundCents = 0;  // paid back, in the original's currency
    QString currency;
    QString paymentCode;      // "CASH", the EcoCash code or "CREDIT"
    QList<SaleRecord> lines;  // the return lines as stored
};

// Records a return as a checkout of its own: one line per sold line taken back, with negative
// qty and dollars, in the original's currency and rate, whose own charge is minus the refund;
// its links in return_lines, the stock back when asked, and for a credit sale a "VOID" entry per
// line lowering the customer's balance. One transaction: on failure nothing is stored.
// Throws ReturnRefused for a return the rules refuse (nothing to return, more than remains, no
// reason) and db::DbError for store failures.
ReturnResult recordReturn(DatabaseHelper& store, const ReturnRequest& request);

}  // namespace kestrava
