/*
 * Turns a checkout's stored lines into cents through CheckoutCharge, all at the first line's rate.
 * It gives whole charges as sold or as remaining after voids and returns, and per-line figures
 * that add up to those charges. Per-line shares are differences of a running charge, so each cent
 * of rounding falls on the line where the running total crosses it. checkoutLines loads the lines
 * that the other functions take.
 */
#include "app/services/checkout_charge.h"

#include "app/db/sale_rows.h"
#include "app/db/sqlite.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace kestrava {

namespace {

double rateOf(const QList<SaleRecord>& lines) {
    // An empty list charges at rate 1.
    return lines.isEmpty() ? 1.0 : lines.first().rateAtSale;
}

ChargeCents difference(ChargeCents a, ChargeCents b) {
    // A charge with no cents poisons any difference taken from it.
    if (!a || !b) return std::nullopt;
    return *a - *b;
}

// Line k's share of a running charge over the lines that `counts` keeps (0 for the others).
template <typename Counts>
QList<ChargeCents> runningShares(const QList<SaleRecord>& lines, Counts counts) {
    // A skipped line shows 0 and leaves `before` unchanged. If the running charge reads 33 then 67
    // cents, the two lines show 33 and 34. Once `now` is none, `before` becomes none and every
    // later share is none too.
    QList<ChargeCents> shares;
    shares.reserve(lines.size());
    CheckoutCharge running(rateOf(lines));
    ChargeCents before = 0;
    for (const SaleRecord& line : lines) {
        const auto amount = counts(line);
        if (!amount) {
            shares.append(0);
            continue;
        }
        const ChargeCents now = running.add(*amount).cents();
        shares.append(difference(now, before));
        before = now;
    }
    return shares;
}

}  // namespace

double remainingUsd(const SaleRecord& line, std::int64_t returnedQty) {
    // Handles everything returned or voided first, then no return or a bad quantity (full amount).
    // Example: 10.00 over 3 items with 1 returned keeps 6.666666666..., stored as 6.666666667.
    if (line.voided || (returnedQty > 0 && returnedQty >= line.qty)) return 0.0;
    if (returnedQty <= 0 || line.qty <= 0) return line.totalUsdEquiv;
    const double kept = line.totalUsdEquiv * static_cast<double>(line.qty - returnedQty) /
                        static_cast<double>(line.qty);
    // The share as a person would write it: the division's last bits are noise, and left in
    // they could tip a charge that lies exactly on half a cent.
    return std::round(kept * 1e9) / 1e9;
}

CheckoutCharge soldCharge(const QList<SaleRecord>& lines) {
    CheckoutCharge charge(rateOf(lines));
    for (const SaleRecord& line : lines) charge.add(line.totalUsdEquiv);
    return charge;
}

CheckoutCharge remainingCharge(const QList<SaleRecord>& lines) {
    CheckoutCharge charge(rateOf(lines));
    for (const SaleRecord& line : lines) charge.add(remainingUsd(line));
    return charge;
}

CheckoutCharge remainingCharge(const QList<SaleRecord>& lines,
                               const QList<std::int64_t>& returnedQty) {
    CheckoutCharge charge(rateOf(lines));
    for (qsizetype i = 0; i < lines.size(); ++i)
        charge.add(remainingUsd(lines.at(i), i < returnedQty.size() ? returnedQty.at(i) : 0));
    return charge;
}

QList<ChargeCents> soldShares(const QList<SaleRecord>& lines) {
    return runningShares(lines,
                         [](const SaleRecord& line) -> std::optional<double> {
                             return line.totalUsdEquiv;
                         });
}

QList<ChargeCents> voidRefunds(const QList<SaleRecord>& lines) {
    // A line that remains keeps 0.
    QList<ChargeCents> refunds(lines.size(), ChargeCents{0});
    std::vector<qsizetype> voids;
    for (qsizetype i = 0; i < lines.size(); ++i)
        if (lines.at(i).voided) voids.push_back(i);
    const auto when = [&](qsizetype i) {
        const SaleRecord& line = lines.at(i);
        return line.voidedAt.value_or(line.timestamp);
    };
    // stable_sort keeps stored order among voids with the same time.
    std::stable_sort(voids.begin(), voids.end(),
                     [&](qsizetype a, qsizetype b) { return when(a) < when(b); });
    // Starts from the charge as sold and takes back voids one at a time. If the charge reads 1000
    // cents before a void and 650 after, that void gave back 350.
    CheckoutCharge charge = soldCharge(lines);
    ChargeCents before = charge.cents();
    for (qsizetype i : voids) {
        const SaleRecord& line = lines.at(i);
        // For a voided line remainingUsd is 0, so its whole dollar amount is taken back.
        const ChargeCents after = charge.takeBack(line.totalUsdEquiv - remainingUsd(line)).cents();
        refunds[i] = difference(before, after);
        before = after;
    }
    return refunds;
}

QList<ChargeCents> shownShares(const QList<SaleRecord>& lines) {
    // The running charge skips voided lines, so the remaining lines add up to the charge now; the
    // voided slots are then overwritten with what each void gave back.
    QList<ChargeCents> shown = runningShares(
        lines, [](const SaleRecord& line) -> std::optional<double> {
            if (line.voided) return std::nullopt;
            return remainingUsd(line);
        });
    const QList<ChargeCents> refunds = voidRefunds(lines);
    for (qsizetype i = 0; i < lines.size(); ++i)
        if (lines.at(i).voided) shown[i] = refunds.at(i);
    return shown;
}

QString chargeText(const QString& currency, ChargeCents cents) {
    return currency + QLatin1Char(' ') +
           (cents ? centsText(*cents) : QString::fromLatin1(kNotMoneyText));
}

double chargeAmount(ChargeCents cents) {
    if (!cents) return std::numeric_limits<double>::quiet_NaN();
    return *cents == 0 ? 0.0 : static_cast<double>(*cents) / 100.0;
}

QList<SaleRecord> checkoutLines(db::Connection& conn, const SaleRecord& line) {
    // A line with no group id, or an empty one, is a checkout by itself.
    if (!line.saleGroupId || line.saleGroupId->isEmpty()) return {line};
    auto s = conn.prepare("SELECT " KESTRAVA_SALE_COLUMNS
                          " FROM sales WHERE timestamp = ?1 AND sale_group_id = ?2 "
                          "ORDER BY rowid");
    s.bind(1, line.timestamp).bind(2, *line.saleGroupId);
    QList<SaleRecord> lines;
    while (s.step()) lines.append(db::readSaleRow(s));
    // If the query finds nothing, the given line is returned alone rather than an empty list.
    if (lines.isEmpty()) lines.append(line);
    return lines;
}

}  // namespace kestrava
