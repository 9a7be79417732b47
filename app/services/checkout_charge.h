#pragma once

#include "app/models/sale_record.h"
#include "app/utils/money.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

namespace kestrava {

namespace db {
class Connection;
}

// A checkout's charge read from its stored lines. Every reader of a checkout's money goes
// through here (receipts, the sales history, the cash-up, the reports, the spreadsheets), so a
// checkout reads the same cents wherever it is shown and as the till charged it.
//
// `lines` are the lines of one checkout in stored order (the order the till added them), all in
// one currency at one rate: the first line's.

// Cents of a charge, or none where an amount was not a finite number.
using ChargeCents = std::optional<std::int64_t>;

// What remains of a line: the US dollars still charged for it. A voided line keeps nothing; a
// line of which `returnedQty` items came back keeps the share of the items that did not (none
// when all came back), so returning a line in parts takes back exactly the line in the end.
double remainingUsd(const SaleRecord& line, std::int64_t returnedQty = 0);

// The charge of the lines as they were sold, and of what remains of them now. The returns of a
// checkout are checkouts of their own, so a reader of the original alone (the cash-up, the
// reports) keeps reading it as sold; `returnedQty` (parallel to `lines`, missing entries none)
// takes returns into account, for what a return still gives back.
CheckoutCharge soldCharge(const QList<SaleRecord>& lines);
CheckoutCharge remainingCharge(const QList<SaleRecord>& lines);
CheckoutCharge remainingCharge(const QList<SaleRecord>& lines,
                               const QList<std::int64_t>& returnedQty);

// Each line as sold, shown one by one in the paying currency: line k shows
// charge(lines 1..k) - charge(lines 1..k-1), so the lines add up to the charge as sold.
QList<ChargeCents> soldShares(const QList<SaleRecord>& lines);

// What each void gave back, per line (0 for a line that remains): the charge before the void
// less the charge after it. Voids are taken in the order they were made (their time, a void
// without a time at the sale's own time, then stored order), so the voids of a checkout add up
// to its charge as sold less its charge now, and a checkout voided whole gives back exactly
// what it was charged.
QList<ChargeCents> voidRefunds(const QList<SaleRecord>& lines);

// What each line of a sales history card shows: a line that remains its share of the
// remaining charge (as soldShares, over the remaining lines), a voided line what its void gave
// back. The remaining lines add up to the charge now.
QList<ChargeCents> shownShares(const QList<SaleRecord>& lines);

// "ZAR 23.86"; the currency and "not a number" for a charge that is none.
QString chargeText(const QString& currency, ChargeCents cents);
// Cents as an amount of money (cents / 100), for the places that carry amounts as doubles.
double chargeAmount(ChargeCents cents);

// All stored lines of the checkout `line` belongs to, in stored order: the lines that share its
// group id and timestamp, or the line alone when it has no group id.
QList<SaleRecord> checkoutLines(db::Connection& conn, const SaleRecord& line);

}  // namespace kestrava
