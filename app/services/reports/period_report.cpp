/*
 * Gathers the figures for period, daily and weekly reports, each under one read snapshot, and
 * turns them into PDF files through ReportService. Besides the store's totals, it reads sales
 * lines itself. addCheckoutFigures groups lines into checkouts to find the cash collected, voided
 * and returned per currency, and loadReturnTotals counts return lines. When a sum is not a finite
 * number, refuseNonFinite throws and names the first bad row that nonFiniteRow finds.
 */
#include "app/services/reports/period_report.h"

#include "app/db/stocktake_store.h"
#include "app/db/database_helper.h"
#include "app/db/sale_rows.h"
#include "app/services/checkout_charge.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace kestrava {

namespace {

// SQLite keeps an infinity as it is and a NaN as NULL; anything past the largest double is one.
#define NOT_FINITE(x) "(" x " IS NULL OR abs(" x ") > 1.7976931348623157e308)"

// The first stored row whose amount is not a finite number, as words for the owner.
QString nonFiniteRow(DatabaseHelper& store, const DateRange& range) {
    // found also serves as the stop flag: once it is set, every later query in the chain is
    // skipped, so tables are searched in the order of the calls below.
    QString found;
    DatabaseHelper::ReadSnapshot snapshot(store);
    db::Connection& conn = snapshot.connection();
    const auto first = [&](const char* sql, bool ranged) {
        if (!found.isEmpty()) return false;
        auto s = conn.prepare(sql);
        // Only expenses and sales are limited to the period; the other tables are searched whole.
        if (ranged) s.bind(1, range.startMs).bind(2, range.endMs);
        if (!s.step()) return false;
        // The result is the label followed by the second column in quotes, e.g. Expense #12
        // "Fuel". A NULL second column gives empty quotes.
        found = QStringLiteral("%1 \"%2\"").arg(s.text(0), s.isNull(1) ? QString() : s.text(1));
        return true;
    };
    first("SELECT 'Expense #' || id, description FROM expenses WHERE timestamp >= ?1 AND "
          "timestamp < ?2 AND " NOT_FINITE("amount_usd_equiv") " ORDER BY timestamp LIMIT 1",
          true);
    // A line without a uuid is named by its rowid, and the quoted part is its local time. Both the
    // USD equivalent and that value times the sale rate are checked.
    first("SELECT 'Sale line ' || COALESCE(sale_uuid, '#' || rowid), "
          "datetime(timestamp / 1000, 'unixepoch', 'localtime') FROM sales "
          "WHERE timestamp >= ?1 AND timestamp < ?2 AND (" NOT_FINITE("total_usd_equiv")
          " OR " NOT_FINITE("total_usd_equiv * rate_at_sale") ") ORDER BY timestamp LIMIT 1",
          true);
    first("SELECT 'Credit entry #' || id, description FROM credit_entries "
          "WHERE " NOT_FINITE("amount_usd") " ORDER BY timestamp LIMIT 1",
          false);
    first("SELECT 'Supplier entry #' || id, description FROM supplier_entries "
          "WHERE " NOT_FINITE("amount_usd") " ORDER BY timestamp LIMIT 1",
          false);
    first("SELECT 'Product #' || id, name FROM products WHERE "
          NOT_FINITE("retail_price_usd * qty_stock") " OR (cost_price_usd IS NOT NULL AND "
          NOT_FINITE("cost_price_usd * qty_stock") ") ORDER BY id LIMIT 1",
          false);
    return found;
}

#undef NOT_FINITE

// Cents per currency, in the order each currency first appears.
struct CentsByCurrency {
    QList<QString> order;
    QHash<QString, std::int64_t> cents;
    bool broken = false;  // a checkout whose amount is not a finite number

    // An empty charge marks the whole set broken, yet its currency still takes its place in the
    // order.
    void add(const QString& currency, ChargeCents c) {
        if (!c) broken = true;
        if (!cents.contains(currency)) order.append(currency);
        cents[currency] += c.value_or(0);
    }
    QList<CurrencyAmount> amounts() const {
        QList<CurrencyAmount> result;
        for (const QString& currency : order)
            result.append({currency, broken ? std::numeric_limits<double>::infinity()
                                            : chargeAmount(cents.value(currency))});
        return result;
    }
};

// One checkout's lines of one currency and rate: its charge as sold and as it stands now.
struct OpenCheckout {
    QString currency;
    bool credit = false;
    // sold sums each line's USD equivalent at the checkout's rate; remaining sums what
    // remainingUsd gives for each line.
    CheckoutCharge sold;
    CheckoutCharge remaining;
    bool anyKept = false;
    bool anyVoided = false;
    bool isReturn = false;  // a return checkout: its charge is minus what it paid back
};

// The checkouts rung up in the period: what the till took per currency as each checkout stands
// now (net of what returns paid back), what their voids gave back, what return checkouts paid
// back, and how many still hold an item. A checkout's lines share one timestamp and sit
// together in stored order, so one pass along the timestamp index holds only the checkouts of
// one instant.
void addCheckoutFigures(db::Connection& conn, const DateRange& range, PeriodReport& r) {
    // The group is the sale group id, else the uuid, else the row itself, with empty strings
    // counted as missing. Ordering by timestamp then rowid keeps each checkout's lines together.
    auto s = conn.prepare(
        "SELECT timestamp, COALESCE(NULLIF(sale_group_id, ''), NULLIF(sale_uuid, ''), "
        "'row' || rowid), currency_used, rate_at_sale, total_usd_equiv, " KESTRAVA_SALE_VOIDED
        ", ecocash_code = 'CREDIT', " KESTRAVA_SALE_RETURN
        " FROM sales WHERE timestamp >= ? AND timestamp < ? "
        "ORDER BY timestamp, rowid");
    s.bind(1, range.startMs).bind(2, range.endMs);
    CentsByCurrency kept, refunded, returned;
    QList<OpenCheckout> open;
    QHash<QString, qsizetype> openAt;
    QHash<QString, bool> groupKept;  // the checkouts of this instant: whether any item remains
    QHash<QString, bool> groupReturn;
    std::int64_t openTimestamp = 0;
    // flush settles the checkouts of one instant. Credit adds nothing to the cash figures. A
    // checkout with any kept line adds what remains now, and a return adds that amount with its
    // sign flipped. A checkout with voids adds sold less remaining as refunded: sold 1000 cents
    // and remaining 600 give kept 600 and refunded 400.
    const auto flush = [&] {
        for (const OpenCheckout& k : open) {
            if (k.credit) continue;
            const ChargeCents now = k.remaining.cents();
            if (k.anyKept) kept.add(k.currency, now);
            // An empty charge stays empty here, which marks the returned set broken.
            if (k.isReturn) returned.add(k.currency, now ? ChargeCents{-*now} : std::nullopt);
            if (k.anyVoided) {
                const ChargeCents sold = k.sold.cents();
                refunded.add(k.currency, sold && now ? ChargeCents{*sold - *now} : std::nullopt);
            }
        }
        // Counts go per group, not per currency: a group with any return line is a return
        // checkout, and any other group counts only while an item remains.
        for (auto g = groupKept.cbegin(); g != groupKept.cend(); ++g) {
            if (groupReturn.value(g.key())) ++r.returnCheckouts;
            else if (g.value()) ++r.checkouts;
        }
        open.clear();
        openAt.clear();
        groupKept.clear();
        groupReturn.clear();
    };
    SaleRecord line;
    while (s.step()) {
        const std::int64_t when = s.int64(0);
        // A new timestamp closes the previous instant. The first row flushes nothing, because
        // everything starts empty.
        if (when != openTimestamp) {
            flush();
            openTimestamp = when;
        }
        const QString group = s.text(1);
        const QString currency = s.text(2);
        const bool credit = s.int64(6) == 1;
        const bool isReturn = s.int64(7) == 1;
        line.rateAtSale = s.real(3);
        line.totalUsdEquiv = s.real(4);
        line.voided = s.int64(5) == 1;
        // The key splits a group by currency, by exact rate (17 significant digits) and by credit,
        // joined with the unit separator, so a checkout paid in two currencies yields two charges.
        const QString key = group + QChar(0x1f) + currency + QChar(0x1f) +
                            QString::number(line.rateAtSale, 'g', 17) +
                            (credit ? QStringLiteral("|credit") : QString());
        auto at = openAt.find(key);
        if (at == openAt.end()) {
            at = openAt.insert(key, open.size());
            open.append({currency, credit, CheckoutCharge(line.rateAtSale),
                         CheckoutCharge(line.rateAtSale)});
        }
        OpenCheckout& k = open[*at];
        k.sold.add(line.totalUsdEquiv);
        k.remaining.add(remainingUsd(line));
        (line.voided ? k.anyVoided : k.anyKept) = true;
        k.isReturn = k.isReturn || isReturn;
        groupKept[group] = groupKept.value(group) || !line.voided;
        groupReturn[group] = groupReturn.value(group) || isReturn;
    }
    // The last instant has no following timestamp to trigger it, so it is flushed here.
    flush();
    r.collected = kept.amounts();
    r.voidedCollected = refunded.amounts();
    r.returnedCollected = returned.amounts();
}

// The return lines of the period, in stored order.
QList<SaleRecord> returnLinesBetween(db::Connection& conn, const DateRange& range) {
    auto s = conn.prepare("SELECT " KESTRAVA_SALE_COLUMNS " FROM sales WHERE timestamp >= ? AND "
                          "timestamp < ? AND " KESTRAVA_SALE_NOT_VOIDED " AND " KESTRAVA_SALE_RETURN
                          " ORDER BY timestamp, rowid");
    s.bind(1, range.startMs).bind(2, range.endMs);
    QList<SaleRecord> lines;
    while (s.step()) lines.append(db::readSaleRow(s));
    return lines;
}

// The return lines of the range counted apart.
ReturnTotals loadReturnTotals(db::Connection& conn, const DateRange& range) {
    // For non-voided lines, return lines have their qty and total negated, so a line with qty -2
    // adds 2 units. netUnits sums every line's qty, returns included. COALESCE gives 0 when the
    // period has no lines.
    auto s = conn.prepare(
        "SELECT COALESCE(SUM(CASE WHEN " KESTRAVA_SALE_RETURN " THEN 1 ELSE 0 END), 0), "
        "COALESCE(SUM(CASE WHEN " KESTRAVA_SALE_RETURN " THEN -qty ELSE 0 END), 0), "
        "COALESCE(SUM(CASE WHEN " KESTRAVA_SALE_RETURN " THEN -total_usd_equiv ELSE 0 END), 0), "
        "COALESCE(SUM(qty), 0) FROM sales WHERE timestamp >= ? AND timestamp < ? AND "
        KESTRAVA_SALE_NOT_VOIDED);
    s.bind(1, range.startMs).bind(2, range.endMs);
    ReturnTotals t;
    if (s.step()) {
        t.count = s.int64(0);
        t.units = s.int64(1);
        t.total = s.real(2);
        t.netUnits = s.int64(3);
    }
    return t;
}

// An empty list counts as finite.
bool finite(std::initializer_list<double> values) {
    for (double v : values)
        if (!std::isfinite(v)) return false;
    return true;
}

// A sum that met an amount which is not a number means nothing: say which row it was instead
// of printing a figure.
void refuseNonFinite(DatabaseHelper& store, const DateRange& range, bool ok) {
    if (ok) return;
    const QString row = nonFiniteRow(store, range);
    // When no stored row holds a non-finite amount, the failure can only come from a sum that grew
    // too large.
    if (row.isEmpty())
        throw std::runtime_error("the amounts of this period are too large to add up");
    throw std::runtime_error(
        (row + QStringLiteral(" has an amount that is not a number: correct or delete it, then "
                              "make the report again"))
            .toStdString());
}

}  // namespace

PeriodSummary loadPeriodSummary(DatabaseHelper& store, const DateRange& range) {
    const DatabaseHelper::ReadSnapshot snapshot(store);
    PeriodSummary summary;
    summary.range = range;
    summary.sales = store.getSalesTotalsBetween(range.startMs, range.endMs);
    summary.expenses = store.getExpenseTotalsBetween(range.startMs, range.endMs);
    summary.returns = loadReturnTotals(snapshot.connection(), range);
    summary.stockAdjustments =
        StocktakeStore(store).adjustmentsBetween(range.startMs, range.endMs);
    // Everything is read before the check, so a bad row throws without handing back any figures.
    refuseNonFinite(store, range,
                    finite({summary.sales.completedTotal, summary.sales.voidedTotal,
                            summary.expenses.total, summary.returns.total}));
    return summary;
}

PeriodReport loadPeriodReport(DatabaseHelper& store, ReportPeriod period, const DateRange& range) {
    // Nine statements, one moment: another program's sale in between would make the cashier
    // lines disagree with the total.
    const DatabaseHelper::ReadSnapshot snapshot(store);
    PeriodReport r;
    r.periodName = periodName(period);
    r.range = range;
    r.sales = store.getSalesTotalsBetween(range.startMs, range.endMs);
    r.expenses = store.getExpenseTotalsBetween(range.startMs, range.endMs);
    r.credit = store.getCreditTotalsBetween(range.startMs, range.endMs);
    r.cashiers = store.getCashierTotalsBetween(range.startMs, range.endMs);
    r.returns = loadReturnTotals(snapshot.connection(), range);
    addCheckoutFigures(snapshot.connection(), range, r);
    r.owedToYou = store.getTotalOwedToUs();
    r.youOwe = store.getTotalWeOwe();
    r.stock = store.getStockTotals();
    r.stockAdjustments = StocktakeStore(store).adjustmentsBetween(range.startMs, range.endMs);
    bool ok = finite({r.sales.completedTotal, r.sales.voidedTotal, r.sales.creditTotal,
                      r.returns.total, r.expenses.total, r.credit.payments, r.owedToYou,
                      r.youOwe, r.stock.atCost, r.stock.atRetail});
    // Every per-currency amount and cashier total joins the check, so a broken checkout set shows
    // up here as infinity.
    for (const auto* list : {&r.collected, &r.voidedCollected, &r.returnedCollected})
        for (const CurrencyAmount& a : *list) ok = ok && std::isfinite(a.amount);
    for (const CashierTotal& t : r.cashiers) ok = ok && std::isfinite(t.total);
    refuseNonFinite(store, range, ok);
    return r;
}

DailyHistory loadDailyHistory(DatabaseHelper& store, const QDate& day) {
    const DatabaseHelper::ReadSnapshot snapshot(store);
    const DateRange range = dayRange(day);
    DailyHistory h;
    h.day = day;
    h.sales = store.getSalesTotalsBetween(range.startMs, range.endMs);
    h.products = store.getSalesBreakdownBetween(range.startMs, range.endMs).products;
    // Highest revenue first; products sold alike keep the order they were first sold in.
    std::stable_sort(
        h.products.begin(), h.products.end(),
        [](const ProductTotal& a, const ProductTotal& b) { return a.revenue > b.revenue; });
    h.voided = store.getVoidedSalesBetween(range.startMs, range.endMs);
    h.returns = returnLinesBetween(snapshot.connection(), range);
    h.cashiers = store.getCashierTotalsBetween(range.startMs, range.endMs);
    h.expenses = store.getExpensesBetween(range.startMs, range.endMs);
    h.expenseTotals = store.getExpenseTotalsBetween(range.startMs, range.endMs);
    h.credit = store.getCreditTotalsBetween(range.startMs, range.endMs);
    return h;
}

WeeklySummary loadWeeklySummary(DatabaseHelper& store, const QDate& anyDayOfWeek) {
    const DatabaseHelper::ReadSnapshot snapshot(store);
    const DateRange range = weekRange(anyDayOfWeek);
    WeeklySummary week{range.firstDay, range.lastDay, {}};
    // Each day from the first to the last, inclusive, is queried on its own, all under the one
    // snapshot.
    for (QDate d = range.firstDay; d <= range.lastDay; d = d.addDays(1)) {
        const DateRange day = dayRange(d);
        week.days.append({d, store.getSalesTotalsBetween(day.startMs, day.endMs),
                          store.getExpenseTotalsBetween(day.startMs, day.endMs)});
    }
    return week;
}

NameMap userNames(const QList<AppUser>& users) {
    NameMap names;
    // Users without an id are left out of the map.
    for (const AppUser& u : users)
        if (u.id) names.insert(*u.id, u.name);
    return names;
}

NameMap productNames(const QList<Product>& products) {
    NameMap names;
    for (const Product& p : products)
        if (p.id) names.insert(*p.id, p.name);
    return names;
}

ReportFile makePeriodReportFile(DatabaseHelper& store, ReportPeriod period, const DateRange& range,
                                std::int64_t nowMs) {
    // The snapshot is opened before the settings and user names are read, and it is held until the
    // report has been loaded.
    const DatabaseHelper::ReadSnapshot snapshot(store);
    const BusinessSettings settings = store.getBusinessSettings();
    const NameMap users = userNames(store.getAllUsers());
    const PeriodReport report = loadPeriodReport(store, period, range);
    // The file name is built from the period's name and nowMs, not from the range.
    return {ReportService::buildReportPdf(settings, users, report),
            ReportService::reportFileName(periodName(period), nowMs)};
}

ReportFile makeDailyHistoryFile(DatabaseHelper& store, const QDate& day) {
    const DatabaseHelper::ReadSnapshot snapshot(store);
    const BusinessSettings settings = store.getBusinessSettings();
    const NameMap products = productNames(store.getProducts());
    const NameMap users = userNames(store.getAllUsers());
    return {ReportService::buildDailySalesHistoryPdf(settings, users, products,
                                                     loadDailyHistory(store, day)),
            ReportService::dailyHistoryFileName(day)};
}

ReportFile makeWeeklySummaryFile(DatabaseHelper& store, const QDate& anyDayOfWeek) {
    const DatabaseHelper::ReadSnapshot snapshot(store);
    const WeeklySummary week = loadWeeklySummary(store, anyDayOfWeek);
    return {ReportService::buildWeeklySalesSummaryPdf(store.getBusinessSettings(), week),
            ReportService::weeklySummaryFileName(week.weekStart)};
}

}  // namespace kestrava
