/*
 * Finds sold checkouts for the return window, works out what each line can still give back, and
 * records a return as a new checkout of negative lines. readOn is shared by the window's read,
 * which runs under a snapshot, and by recordReturn, which runs inside the write transaction. The
 * refund in cents comes from the remaining-charge difference in refundCents. recordReturn then
 * spreads that refund over the lines in dollars so that the stored rows price back to it exactly.
 */
#include "app/services/counter/returns.h"

#include "app/db/counter/return_lines.h"
#include "app/db/database_helper.h"
#include "app/db/sale_rows.h"
#include "app/models/ledger.h"
#include "app/services/checkout_service.h"

#include <QDateTime>
#include <QSet>
#include <QStringList>
#include <QUuid>

#include <algorithm>

namespace kestrava {

namespace {

// The sold lines of the checkout of `anyLine`, read whole, and their returns so far.
ReturnableCheckout readOn(db::Connection& conn, const SaleRecord& anyLine) {
    // Only sold rows with a uuid are kept. Return rows (qty below 0) of the same group drop out,
    // and a row without a uuid could not be linked to its returns.
    ReturnableCheckout checkout;
    for (const SaleRecord& line : checkoutLines(conn, anyLine))
        if (line.qty > 0 && line.saleUuid) checkout.lines << line;
    QStringList uuids;
    for (const SaleRecord& line : checkout.lines) uuids << *line.saleUuid;
    const QMap<QString, std::int64_t> returned = db::returnedQuantities(conn, uuids);
    // The map's value() gives 0 for a line never returned, so returned stays parallel to lines,
    // one count each.
    for (const SaleRecord& line : checkout.lines) checkout.returned << returned.value(*line.saleUuid);
    return checkout;
}

QString productName(db::Connection& conn, std::int64_t productId) {
    auto s = conn.cached("SELECT name FROM products WHERE id = ?");
    s.bind(1, productId);
    // "item" stands in when the product row is gone. reset() lets the cached statement be bound
    // again on the next call.
    QString name = s.step() ? s.text(0) : QStringLiteral("item");
    s.reset();
    return name;
}

// One line standing for each checkout among `rows` (in their order), skipping returns.
QList<SaleRecord> oneLineEach(db::Statement& s) {
    // Rows arrive in the query's order (newest first), so the first row seen of each checkout is
    // the one kept.
    QList<SaleRecord> result;
    QSet<QString> seen;
    while (s.step()) {
        SaleRecord line = db::readSaleRow(s);
        if (line.qty <= 0) continue;
        // The key is the group id, or the uuid for an ungrouped row. A row with neither gets an
        // empty key, so all such rows collapse into one entry.
        const QString key = line.saleGroupId && !line.saleGroupId->isEmpty()
                                ? *line.saleGroupId
                                : line.saleUuid.value_or(QString());
        if (seen.contains(key)) continue;
        seen.insert(key);
        result << line;
    }
    return result;
}

}  // namespace

std::int64_t ReturnableCheckout::returnable(qsizetype i) const {
    // An index outside the lines, or a voided line, gives 0, so the validation in recordReturn
    // refuses any positive take for it.
    if (i < 0 || i >= lines.size() || lines.at(i).voided) return 0;
    // For example, 3 sold with 1 returned gives 2. The max keeps a line returned beyond its sale
    // at 0.
    return std::max<std::int64_t>(0, lines.at(i).qty - returned.value(i));
}

ChargeCents ReturnableCheckout::refundCents(const QList<std::int64_t>& take) const {
    QList<std::int64_t> after = returned;
    // A take shorter than the lines leaves the rest unchanged, and entries beyond the lines are
    // ignored.
    for (qsizetype i = 0; i < after.size() && i < take.size(); ++i) after[i] += take.at(i);
    const ChargeCents before = remainingCharge(lines, returned).cents();
    const ChargeCents now = remainingCharge(lines, after).cents();
    if (!before || !now) return std::nullopt;
    // For example, a remaining charge of 500 cents before and 320 after gives a refund of 180.
    return *before - *now;
}

ReturnableCheckout readReturnable(DatabaseHelper& store, const SaleRecord& anyLine) {
    DatabaseHelper::ReadSnapshot snapshot(store);
    return readOn(snapshot.connection(), anyLine);
}

QList<SaleRecord> checkoutsOfDay(DatabaseHelper& store, const QDate& day) {
    // Local midnight to the next local midnight, so a day of a clock change still covers exactly
    // its own sales.
    const std::int64_t from = QDateTime(day, QTime(0, 0)).toMSecsSinceEpoch();
    const std::int64_t to = QDateTime(day.addDays(1), QTime(0, 0)).toMSecsSinceEpoch();
    DatabaseHelper::ReadSnapshot snapshot(store);
    auto s = snapshot.connection().prepare(
        "SELECT " KESTRAVA_SALE_COLUMNS " FROM sales WHERE timestamp >= ? AND timestamp < ? "
        "ORDER BY timestamp DESC, rowid DESC");
    s.bind(1, from).bind(2, to);
    return oneLineEach(s);
}

QList<SaleRecord> checkoutsByReference(DatabaseHelper& store, const QString& reference) {
    const std::optional<QString> key = referenceKey(reference);
    // A reference that gives no key matches nothing, and no query is run.
    if (!key) return {};
    DatabaseHelper::ReadSnapshot snapshot(store);
    auto s = snapshot.connection().prepare(
        "SELECT " KESTRAVA_SALE_COLUMNS " FROM sales WHERE qty > 0 AND "
        "CASE WHEN sale_group_id IS NULL OR sale_group_id = '' "
        " THEN lower(substr(sale_uuid, 1, 8)) ELSE lower(substr(sale_group_id, 1, 8)) END = ? "
        "ORDER BY timestamp DESC, rowid DESC");
    s.bind(1, *key);
    return oneLineEach(s);
}

ReturnResult recordReturn(DatabaseHelper& store, const ReturnRequest& request) {
    // The reason is checked before the transaction opens, so a blank one costs no lock.
    const QString reason = request.reason.trimmed();
    if (reason.isEmpty()) throw ReturnRefused("A reason is required");

    DatabaseHelper::Transaction tx(store);
    db::Connection& conn = store.database();
    // Read under the write lock: a return made meanwhile elsewhere counts.
    const ReturnableCheckout original = readOn(conn, request.original);
    if (original.isEmpty()) throw ReturnRefused("This is not a sale that can be returned");
    bool any = false;
    // Every entry of take is checked against the fresh read. A negative count, or more entries
    // than lines, is refused outright.
    for (qsizetype i = 0; i < request.take.size(); ++i) {
        const std::int64_t take = request.take.at(i);
        if (take < 0 || i >= original.lines.size())
            throw ReturnRefused("The items to return do not match the sale");
        if (take > original.returnable(i)) {
            const SaleRecord& line = original.lines.at(i);
            throw ReturnRefused(
                QStringLiteral("Only %1 of %2 can still come back")
                    .arg(original.returnable(i))
                    .arg(productName(conn, line.productId))
                    .toStdString());
        }
        // All zeros pass the loop and are refused after it.
        any = any || take > 0;
    }
    if (!any) throw ReturnRefused("Choose at least one item to return");

    const SaleRecord& first = original.lines.first();
    QString code = first.ecocashCode;
    const bool credit = code == QLatin1String(kPaymentCredit);
    // Cash and credit are always paid back as paid. Only another code switches to cash, and only
    // when asked.
    if (request.cashForEcoCash && code != QLatin1String(kPaymentCash) && !credit)
        code = QString::fromLatin1(kPaymentCash);

    const ChargeCents refund = original.refundCents(request.take);
    // A refund of none, 0 or less stops the return, so nothing free or negative is recorded.
    if (!refund || *refund <= 0) throw ReturnRefused("These items gave nothing to pay back");

    // Each line takes back its own dollars; where rounding the sum to cents of the paying
    // currency would not give the refund exactly, the last line takes the difference, so the
    // return's own charge is minus the refund to the cent.
    QList<qsizetype> taken;
    QList<double> usd;
    // before holds the returned counts from the fresh read. Each share is that line's remaining
    // dollars before the take less those after it.
    QList<std::int64_t> before = original.returned;
    for (qsizetype i = 0; i < request.take.size(); ++i) {
        if (request.take.at(i) == 0) continue;
        const SaleRecord& line = original.lines.at(i);
        const double share = remainingUsd(line, before.at(i)) -
                             remainingUsd(line, before.at(i) + request.take.at(i));
        taken << i;
        usd << -share;
    }
    const auto chargeOf = [&](const QList<double>& amounts) {
        CheckoutCharge charge(first.rateAtSale);
        for (double a : amounts) charge.add(a);
        return charge.cents();
    };
    // Only when the rounded sum misses the refund is the last line adjusted. Otherwise each line
    // keeps its own share.
    if (chargeOf(usd) != -*refund) {
        double others = 0.0;
        for (qsizetype k = 0; k + 1 < usd.size(); ++k) others += usd.at(k);
        // The refund turned into dollars at the sale's rate, negative. For example, 1850 cents at
        // 18.45 gives about -1.0027.
        const double target = -static_cast<double>(*refund) / 100.0 / first.rateAtSale;
        usd.last() = target - others;
        // The division may land a hair off; a nudge of a thousandth of a cent settles it.
        for (int tries = 0; tries < 4 && chargeOf(usd) != -*refund; ++tries) {
            const ChargeCents got = chargeOf(usd);
            if (!got) break;
            // got + refund is how many cents the charge is off, for example 1 when got is -1849
            // against a refund of 1850. That many cents in dollars is taken off the last line.
            // This is tried at most four times, and the loop stops if the charge has no cents.
            usd.last() += static_cast<double>(*got + *refund) / -100.0 / first.rateAtSale;
        }
        if (chargeOf(usd) != -*refund)
            throw ReturnRefused("The refund could not be split over the lines");
    }
    // Every line must pay something back. This also catches NaN, since !(NaN < 0) is true.
    for (double a : usd)
        if (!(a < 0.0)) throw ReturnRefused("An item returned would pay back nothing");

    std::optional<std::int64_t> customerId;
    // A customer is found only for a credit sale with a group id, through its SALE entry. Without
    // one, no VOID entries are written.
    if (credit && first.saleGroupId) {
        auto entry = conn.cached(
            "SELECT customer_id FROM credit_entries WHERE sale_group_id = ? AND type = 'SALE' "
            "LIMIT 1");
        entry.bind(1, *first.saleGroupId);
        if (entry.step()) customerId = entry.int64(0);
    }

    ReturnResult result;
    result.saleGroupId = CheckoutService::newSaleGroupId();
    result.refundCents = *refund;
    result.currency = first.currencyUsed;
    result.paymentCode = code;
    for (qsizetype k = 0; k < taken.size(); ++k) {
        const SaleRecord& sold = original.lines.at(taken.at(k));
        const std::int64_t qty = request.take.at(taken.at(k));
        SaleRecord row;
        row.saleUuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
        row.productId = sold.productId;
        row.qty = -qty;
        row.currencyUsed = sold.currencyUsed;
        // Every row uses the first line's rate, the same one used when splitting, so the stored
        // rows price back to the refund.
        row.rateAtSale = first.rateAtSale;
        row.totalUsdEquiv = usd.at(k);
        row.ecocashCode = code;
        row.timestamp = request.timestamp;
        row.cashierId = request.cashierId;
        row.saleGroupId = result.saleGroupId;
        store.insertSale(row);
        // Each new row is linked to the sold line it takes back. readOn counts these links on
        // later returns.
        db::insertReturnLink(conn, db::ReturnLink{*row.saleUuid, *sold.saleUuid, sold.saleGroupId,
                                                  reason, request.restock, request.approvedBy,
                                                  request.timestamp});
        // qty is positive, so the stock is decremented by its negative.
        if (request.restock) store.decrementStock(sold.productId, -qty);
        if (customerId) {
            // The entry's amount is -usd, which is positive, one per line, described with the
            // product and count.
            store.insertCreditEntry(CreditEntry{
                std::nullopt, *customerId, kEntryVoid, -usd.at(k), sold.currencyUsed,
                first.rateAtSale,
                QStringLiteral("Returned: %1 x%2").arg(productName(conn, sold.productId)).arg(qty),
                sold.saleGroupId, request.cashierId, std::nullopt, request.timestamp});
        }
        result.lines << row;
    }
    tx.commit();
    return result;
}

}  // namespace kestrava
