/*
 * Turns store records into spreadsheet tables and passes them, one sheet at a time, to a SheetSink
 * that writes XLSX or CSV. writeExport picks the writers for the request's kind inside one read
 * snapshot. Each writer calls beginSheet with its headers and cell kinds, then addRow for each
 * record, then endSheet, in that order. saveExport and streamCsvExport choose the sink (a workbook
 * file, CSV files or a stream) and decide what to return. exportFileName and the kind-name helpers
 * build names from the same request. Sale lines also get each line's part of its checkout's charge
 * in the currency paid.
 */
#include "app/services/sheets/spreadsheet_export.h"

#include "app/db/database_helper.h"
#include "app/services/checkout_charge.h"
#include "app/services/sheets/csv_writer.h"
#include "app/services/reports/period_report.h"
#include "app/services/sheets/sale_lines.h"
#include "app/services/sheets/xlsx_writer.h"
#include "app/utils/ledger/ledger_format.h"

#include <QFileInfo>
#include <QHash>
#include <QIODevice>

#include <limits>

namespace kestrava {

namespace {

using K = CellKind;

SheetCell text(const QString& s) {
    return s;
}
// An absent value becomes an empty cell (monostate), which XlsxSink skips rather than writing zero
// or an empty string.
SheetCell optText(const std::optional<QString>& s) {
    return s ? SheetCell{*s} : SheetCell{};
}
SheetCell whole(std::int64_t v) {
    return v;
}
SheetCell optWhole(const std::optional<std::int64_t>& v) {
    return v ? SheetCell{*v} : SheetCell{};
}
SheetCell real(double v) {
    return v;
}

// Looks the id up in the map and falls back to the label plus the number, so product 42 missing
// from the map shows as "Product #42" instead of a blank cell.
QString nameOr(const NameMap& names, std::int64_t id, const char* fallback) {
    const auto it = names.constFind(id);
    return it != names.constEnd() ? *it : QLatin1String(fallback) + QString::number(id);
}

// How a sale line was paid, in words; the EcoCash approval code goes in its own column.
QString paymentWay(const QString& code) {
    // Every code other than CASH and CREDIT counts as EcoCash, which matches the ecocash test in
    // writeSales that puts the code itself in its own column.
    if (code == QLatin1String("CASH")) return QStringLiteral("Cash");
    if (code == QLatin1String("CREDIT")) return QStringLiteral("Credit");
    return QStringLiteral("EcoCash");
}

// Writes one row per sale line in the order forEachSaleLine delivers them, resolving product and
// cashier ids through maps built once before the loop.
void writeSales(DatabaseHelper& store, const DateRange& range, SheetSink& sink) {
    const NameMap products = productNames(store.getProducts());
    const NameMap users = userNames(store.getAllUsers());
    sink.beginSheet(QStringLiteral("Sales"), {{"Date and time", K::DateTime},
                                              {"Checkout", K::Text},
                                              {"Product", K::Text},
                                              {"Quantity", K::Integer},
                                              {"Unit price (USD)", K::Money},
                                              {"Total (USD)", K::Money},
                                              {"Currency", K::Text},
                                              {"Rate", K::Rate},
                                              {"Amount in currency", K::Money},
                                              {"Payment", K::Text},
                                              {"EcoCash code", K::Text},
                                              {"Cashier", K::Text},
                                              {"Return", K::YesNo},
                                              {"Voided", K::YesNo},
                                              {"Void reason", K::Text},
                                              {"Voided at", K::DateTime},
                                              {"Sale uuid", K::Text}});
    SheetRow row;
    // Each line's amount in its currency is its share of its checkout's charge, so a
    // checkout's lines add up to what it was charged. A checkout's lines share one timestamp
    // and come together, so only the checkouts of the current instant are kept.
    struct Running {
        // Accumulates the checkout's lines at the checkout's rate; its cents() after each add is
        // the charge so far.
        CheckoutCharge charge;
        // Charge shown after the previous line; it starts at 0, so the first line's share is the
        // whole running charge after it.
        ChargeCents shown = 0;
    };
    // Keyed by group, currency and rate, so one checkout paid in two currencies, or at two rates,
    // keeps separate running charges.
    QHash<QString, Running> running;
    // Timestamp the map belongs to; a new timestamp means every checkout in the map is finished.
    std::int64_t runningAt = 0;
    // Counts ungrouped lines only, so each one gets a key that no other line shares.
    std::int64_t lineNumber = 0;
    forEachSaleLine(store, range.startMs, range.endMs, [&](const SaleRecord& s) {
        // Clearing here relies on a checkout's lines arriving together under one timestamp; a
        // group whose lines were split across timestamps would restart its charge.
        if (s.timestamp != runningAt) {
            running.clear();
            runningAt = s.timestamp;
        }
        // A line without a group id is a checkout of its own.
        QString group = s.saleGroupId.value_or(QString());
        if (group.isEmpty()) group = QStringLiteral("line %1").arg(++lineNumber);
        // The 0x1f separator keeps the parts from running together, and 17 significant digits keep
        // two rates that differ in any digit on different keys.
        const QString key = group + QChar(0x1f) + s.currencyUsed + QChar(0x1f) +
                            QString::number(s.rateAtSale, 'g', 17);
        auto it = running.find(key);
        // First line of this key at this instant: a fresh charge at the line's rate.
        if (it == running.end()) it = running.insert(key, Running{CheckoutCharge(s.rateAtSale)});
        const ChargeCents before = it->shown;
        // Running charge after this line, in the currency's cents; it may come back empty.
        it->shown = it->charge.add(s.totalUsdEquiv).cents();
        const ChargeCents share =
            before && it->shown ? ChargeCents{*it->shown - *before} : std::nullopt;
        // Same rule as paymentWay, so only EcoCash lines show a code.
        const bool ecocash =
            s.ecocashCode != QLatin1String("CASH") && s.ecocashCode != QLatin1String("CREDIT");
        // Cells follow the header order above, and a change to one needs the other. The unit price
        // is blank for a zero quantity instead of dividing by zero, a negative quantity marks a
        // return, and the void reason and time show only on voided lines.
        row = {whole(s.timestamp),
               optText(s.saleGroupId),
               nameOr(products, s.productId, "Product #"),
               whole(s.qty),
               s.qty != 0 ? real(s.totalUsdEquiv / static_cast<double>(s.qty)) : SheetCell{},
               real(s.totalUsdEquiv),
               text(s.currencyUsed),
               real(s.rateAtSale),
               share ? real(chargeAmount(share)) : SheetCell{},
               paymentWay(s.ecocashCode),
               ecocash ? text(s.ecocashCode) : SheetCell{},
               nameOr(users, s.cashierId, "Cashier #"),
               SheetCell{s.qty < 0},
               SheetCell{s.voided},
               s.voided ? optText(s.voidReason) : SheetCell{},
               s.voided ? optWhole(s.voidedAt) : SheetCell{},
               optText(s.saleUuid)};
        sink.addRow(row);
    });
    sink.endSheet();
}

// One row per expense between the range's bounds, in the order the store returns them.
void writeExpenses(DatabaseHelper& store, const DateRange& range, SheetSink& sink) {
    sink.beginSheet(QStringLiteral("Expenses"), {{"Date and time", K::DateTime},
                                                 {"Description", K::Text},
                                                 {"Category", K::Text},
                                                 {"Currency", K::Text},
                                                 {"Rate", K::Rate},
                                                 {"Amount in currency", K::Money},
                                                 {"Amount (USD)", K::Money}});
    for (const Expense& e : store.getExpensesBetween(range.startMs, range.endMs)) {
        // A missing or empty category shows as Other.
        const QString category = e.category.value_or(QString());
        // Amount in currency is the USD equivalent times the rate at entry: 10 USD at rate 25
        // shows 250.
        sink.addRow({whole(e.timestamp), text(e.description),
                     text(category.isEmpty() ? QStringLiteral("Other") : category),
                     text(e.currencyUsed), real(e.rateAtEntry),
                     real(e.amountUsdEquiv * e.rateAtEntry), real(e.amountUsdEquiv)});
    }
    sink.endSheet();
}

// The period report's figures, one per row, from the same store sums as its document.
void writeSummary(DatabaseHelper& store, const DateRange& range, SheetSink& sink) {
    // A Daily period over the export's range; every figure comes from the report's own sums, so
    // the sheet and the report agree.
    const PeriodReport r = loadPeriodReport(store, ReportPeriod::Daily, range);
    const NameMap users = userNames(store.getAllUsers());
    sink.beginSheet(QStringLiteral("Summary"), {{"Section", K::Text},
                                                {"Figure", K::Text},
                                                {"Count", K::Integer},
                                                {"Amount", K::Money},
                                                {"Currency", K::Text}});
    const QString usdCode = QStringLiteral("USD");
    // Writes one figure row; an empty currency string leaves the currency cell blank, as for
    // counts and the period line.
    auto line = [&](const char* section, const QString& figure, SheetCell count, SheetCell amount,
                    const QString& currency) {
        sink.addRow({text(QLatin1String(section)), text(figure), std::move(count),
                     std::move(amount), currency.isEmpty() ? SheetCell{} : text(currency)});
    };
    line("Period",
         ledgerDate(range.startMs) + QStringLiteral(" to ") + range.lastDay.toString(Qt::ISODate),
         {}, {}, {});
    // A sale is a checkout and its lines are items; each figure says which it counts.
    line("Sales", QStringLiteral("Sales (checkouts with an item not voided)"),
         whole(r.checkouts), {}, {});
    line("Sales", QStringLiteral("Items sold, not voided"), whole(r.sales.completedCount),
         real(r.sales.completedTotal), usdCode);
    // One row per currency in r.collected; an empty list writes no row.
    for (const CurrencyAmount& a : r.collected)
        line("Sales", QStringLiteral("Amount actually collected"), {}, real(a.amount), a.currency);
    for (const CashierTotal& c : r.cashiers)
        line("Items sold by cashier", nameOr(users, c.cashierId, "Cashier #"), whole(c.count),
             real(c.total), usdCode);
    line("Voided", QStringLiteral("Items voided"), whole(r.sales.voidedCount),
         real(r.sales.voidedTotal), usdCode);
    for (const CurrencyAmount& a : r.voidedCollected)
        line("Voided", QStringLiteral("Voided amount"), {}, real(a.amount),
             a.currency);
    // The returns block appears only when r.returns.any() holds, and the amount paid back adds one
    // row per currency.
    if (r.returns.any()) {
        // Apart from the sales above, which are already net of them.
        line("Returns", QStringLiteral("Return checkouts"), whole(r.returnCheckouts), {}, {});
        line("Returns", QStringLiteral("Items returned"), whole(r.returns.count),
             real(r.returns.total), usdCode);
        line("Returns", QStringLiteral("Units returned"), whole(r.returns.units), {}, {});
        for (const CurrencyAmount& a : r.returnedCollected)
            line("Returns", QStringLiteral("Amount paid back"), {}, real(a.amount), a.currency);
        line("Returns", QStringLiteral("Units sold, net of returns"), whole(r.returns.netUnits), {},
             {});
    }
    line("Expenses", QStringLiteral("Recorded expenses"), whole(r.expenses.count),
         real(r.expenses.total), usdCode);
    line("Net profit", QStringLiteral("Revenue minus expenses"), {}, real(r.netProfit()), usdCode);
    // The credit and supplier figures appear only when showsPosition() holds.
    if (r.showsPosition()) {
        line("Credit & supplier position", QStringLiteral("Sold on credit this period"), {},
             real(r.sales.creditTotal), usdCode);
        line("Credit & supplier position",
             QStringLiteral("Collected from customers on credit accounts"), {},
             real(r.credit.payments), usdCode);
        line("Credit & supplier position", QStringLiteral("Customers owe you right now"), {},
             real(r.owedToYou), usdCode);
        line("Credit & supplier position", QStringLiteral("You owe suppliers right now"), {},
             real(r.youOwe), usdCode);
    }
    line("Stock", QStringLiteral("Total units in stock"), whole(r.stock.totalUnits), {}, {});
    line("Stock", QStringLiteral("Stock value at cost"), {}, real(r.stock.atCost), usdCode);
    line("Stock", QStringLiteral("Stock value at retail"), {}, real(r.stock.atRetail), usdCode);
    sink.endSheet();
}

// One row per customer summary; nowMs goes into isOverdue, so the same data can give a different
// overdue flag at a later export time.
void writeCustomers(DatabaseHelper& store, SheetSink& sink, std::int64_t nowMs) {
    sink.beginSheet(QStringLiteral("Customers"), {{"Name", K::Text},
                                                  {"Phone", K::Text},
                                                  {"Notes", K::Text},
                                                  {"Balance (USD)", K::Money},
                                                  {"Oldest unpaid pay-by date", K::Date},
                                                  {"Overdue", K::YesNo},
                                                  {"Last activity", K::DateTime},
                                                  {"Customer since", K::Date}});
    // The oldest pay-by date shows only while isOwing() holds; a customer who owes nothing has a
    // blank date cell.
    for (const CustomerSummary& c : store.getCustomerSummaries())
        sink.addRow({text(c.customer.name), text(c.customer.phone), text(c.customer.notes),
                     real(c.balance), c.isOwing() ? optWhole(c.oldestDue) : SheetCell{},
                     SheetCell{c.isOverdue(nowMs)}, optWhole(c.lastActivity),
                     whole(c.customer.createdAt)});
    sink.endSheet();
}

// Shared by credit and supplier entries; an unknown type shows as its raw string.
QString entryTypeWord(const QString& type) {
    if (type == QLatin1String(kEntrySale)) return QStringLiteral("Debt");
    if (type == QLatin1String(kEntryPayment)) return QStringLiteral("Payment");
    if (type == QLatin1String(kEntryVoid)) return QStringLiteral("Voided item");
    if (type == QLatin1String(kEntryPurchase)) return QStringLiteral("Purchase");
    return type;
}

// Chooses the entries first, then writes the sheet: one customer's entries from getCreditEntries,
// filtered by range here, or every customer's from getCreditEntriesBetween.
void writeCredit(DatabaseHelper& store, const ExportRequest& request, SheetSink& sink) {
    QList<CreditEntry> entries;
    NameMap customers;
    // Only customers with an id go into the map; an entry whose customer is not found shows
    // "Customer #" and its id.
    for (const CustomerSummary& c : store.getCustomerSummaries())
        if (c.customer.id) customers.insert(*c.customer.id, c.customer.name);
    if (request.customerId) {
        // The store lists one customer newest first; the export reads oldest first.
        const QList<CreditEntry> all = store.getCreditEntries(*request.customerId);
        // Walking back to front reverses the store's newest-first order.
        for (auto it = all.crbegin(); it != all.crend(); ++it)
            if (!request.range || request.range->contains(it->timestamp)) entries.append(*it);
    } else {
        // No range means the whole int64 span, so every entry is fetched. writeExport's Customers
        // path relies on this when it passes a default request.
        const DateRange range =
            request.range.value_or(DateRange{std::numeric_limits<std::int64_t>::min(),
                                             std::numeric_limits<std::int64_t>::max(),
                                             {},
                                             {}});
        entries = store.getCreditEntriesBetween(range.startMs, range.endMs);
    }
    const NameMap users = userNames(store.getAllUsers());
    sink.beginSheet(QStringLiteral("Credit entries"), {{"Date and time", K::DateTime},
                                                       {"Customer", K::Text},
                                                       {"Type", K::Text},
                                                       {"Description", K::Text},
                                                       {"Amount (USD)", K::Money},
                                                       {"Balance change (USD)", K::Money},
                                                       {"Currency", K::Text},
                                                       {"Rate", K::Rate},
                                                       {"Amount in currency", K::Money},
                                                       {"Pay-by date", K::Date},
                                                       {"Recorded by", K::Text},
                                                       {"Checkout", K::Text}});
    // Amount in currency is the USD amount times the entry's rate; the recorder cell stays blank
    // when the entry has no user id.
    for (const CreditEntry& e : entries)
        sink.addRow({whole(e.timestamp), nameOr(customers, e.customerId, "Customer #"),
                     entryTypeWord(e.type), text(e.description), real(e.amountUsd),
                     real(e.signedUsd()), text(e.currencyUsed), real(e.rate),
                     real(e.amountUsd * e.rate), optWhole(e.dueDate),
                     e.userId ? text(nameOr(users, *e.userId, "User #")) : SheetCell{},
                     optText(e.saleGroupId)});
    sink.endSheet();
}

// Writes two sheets from one read of the supplier list: first the suppliers, then every supplier's
// entries grouped by supplier.
void writeSuppliers(DatabaseHelper& store, const ExportRequest& request, SheetSink& sink) {
    const QList<SupplierSummary> suppliers = store.getSupplierSummaries();
    sink.beginSheet(QStringLiteral("Suppliers"), {{"Name", K::Text},
                                                  {"Phone", K::Text},
                                                  {"Notes", K::Text},
                                                  {"Owed (USD)", K::Money},
                                                  {"Last purchase", K::Date}});
    for (const SupplierSummary& s : suppliers)
        sink.addRow({text(s.supplier.name), text(s.supplier.phone), text(s.supplier.notes),
                     real(s.owed), optWhole(s.lastPurchase)});
    sink.endSheet();
    sink.beginSheet(QStringLiteral("Supplier entries"), {{"Date and time", K::DateTime},
                                                         {"Supplier", K::Text},
                                                         {"Type", K::Text},
                                                         {"Description", K::Text},
                                                         {"Amount (USD)", K::Money},
                                                         {"Owed change (USD)", K::Money},
                                                         {"Currency", K::Text},
                                                         {"Rate", K::Rate},
                                                         {"Amount in currency", K::Money}});
    // Same list as the first sheet, so entries follow supplier order; within each supplier, the
    // store's order is reversed as for credit entries.
    for (const SupplierSummary& s : suppliers) {
        // A supplier without an id is listed on the first sheet but has no entries to fetch.
        if (!s.supplier.id) continue;
        const QList<SupplierEntry> entries = store.getSupplierEntries(*s.supplier.id);
        for (auto it = entries.crbegin(); it != entries.crend(); ++it) {
            // With no range, every entry is written.
            if (request.range && !request.range->contains(it->timestamp)) continue;
            sink.addRow({whole(it->timestamp), text(s.supplier.name), entryTypeWord(it->type),
                         text(it->description), real(it->amountUsd), real(it->signedUsd()),
                         text(it->currencyUsed), real(it->rate), real(it->amountUsd * it->rate)});
        }
    }
    sink.endSheet();
}

void writeProducts(DatabaseHelper& store, SheetSink& sink) {
    // The first seven headers are the ones the catalogue import reads, so an exported
    // catalogue imports back unchanged.
    sink.beginSheet(QStringLiteral("Products"), {{"Name", K::Text},
                                                 {"Barcode", K::Text},
                                                 {"Cost price (USD)", K::Price},
                                                 {"Retail price (USD)", K::Price},
                                                 {"Stock", K::Integer},
                                                 {"Low stock level", K::Integer},
                                                 {"Expiry date", K::Date},
                                                 {"Stock value at cost (USD)", K::Money},
                                                 {"Stock value at retail (USD)", K::Money}});
    // A missing cost price leaves its cell blank but counts as 0 in the value at cost. Values are
    // unit price times stock, so 12 units at 1.50 give 18.00.
    for (const Product& p : store.getProducts()) {
        const auto qty = static_cast<double>(p.qtyStock);
        sink.addRow({text(p.name), optText(p.barcode),
                     p.costPriceUsd ? real(*p.costPriceUsd) : SheetCell{}, real(p.retailPriceUsd),
                     whole(p.qtyStock), optWhole(p.lowStockThreshold), optWhole(p.expiryDate),
                     real(p.costPriceUsd.value_or(0.0) * qty), real(p.retailPriceUsd * qty)});
    }
    sink.endSheet();
}

// Sales and expenses always need a period; without one they cover the local day of nowMs.
DateRange requiredRange(const ExportRequest& request, std::int64_t nowMs) {
    if (request.range) return *request.range;
    return dayRange(localDate(nowMs));
}

}  // namespace

// Names are the command-line words; exportKindFromName depends on each kind having a distinct one.
QString exportKindName(ExportKind kind) {
    switch (kind) {
        case ExportKind::Sales:
            return QStringLiteral("sales");
        case ExportKind::Expenses:
            return QStringLiteral("expenses");
        case ExportKind::Customers:
            return QStringLiteral("customers");
        case ExportKind::Credit:
            return QStringLiteral("credit");
        case ExportKind::Suppliers:
            return QStringLiteral("suppliers");
        case ExportKind::Products:
            return QStringLiteral("products");
    }
    // Reached only for a value outside the enumerators, and gives an empty name.
    return {};
}

// Finds the kind by comparing the word with each kind's name. The match is exact and
// case-sensitive, and an unknown word gives no kind.
std::optional<ExportKind> exportKindFromName(const QString& name) {
    for (const ExportKind k : {ExportKind::Sales, ExportKind::Expenses, ExportKind::Customers,
                               ExportKind::Credit, ExportKind::Suppliers, ExportKind::Products})
        if (exportKindName(k) == name) return k;
    return std::nullopt;
}

// Customers and Products show the state at export time, so they take no range, and their file
// names carry only today's date.
bool exportKindHasPeriod(ExportKind kind) {
    return kind == ExportKind::Sales || kind == ExportKind::Expenses ||
           kind == ExportKind::Credit || kind == ExportKind::Suppliers;
}

// The end is the midnight after the last day, so equal first and last days give one day's span.
DateRange daysRange(const QDate& first, const QDate& last) {
    return {localMidnightMs(first), localMidnightMs(last.addDays(1)), first, last};
}

ExportDays exportDays(const std::optional<QDate>& first, const std::optional<QDate>& last,
                      const QDate& today) {
    ExportDays days;
    // With no days given, the result is empty and backwards stays false.
    if (!first && !last) return days;
    // A last day alone stands for itself; a first day alone runs to today. For example, first day
    // 10 with today day 14 covers days 10 to 14.
    const QDate from = first ? *first : *last;
    const QDate to = last ? *last : today;
    // A first day after today with no last day also counts as backwards.
    days.backwards = to < from;
    if (!days.backwards) days.range = daysRange(from, to);
    return days;
}

void writeExport(DatabaseHelper& store, const ExportRequest& request, SheetSink& sink,
                 std::int64_t nowMs) {
    // Every sheet of one export from one moment: the summary agrees with the lines.
    const DatabaseHelper::ReadSnapshot snapshot(store);
    switch (request.kind) {
        case ExportKind::Sales: {
            // Expenses and the summary reuse the sales range, so the three sheets cover the same
            // days.
            const DateRange range = requiredRange(request, nowMs);
            writeSales(store, range, sink);
            if (request.withRelatedTables) {
                writeExpenses(store, range, sink);
                writeSummary(store, range, sink);
            }
            return;
        }
        case ExportKind::Expenses:
            writeExpenses(store, requiredRange(request, nowMs), sink);
            return;
        case ExportKind::Customers:
            writeCustomers(store, sink, nowMs);
            // A default request has no customer and no range, so writeCredit lists every credit
            // entry.
            if (request.withRelatedTables) writeCredit(store, ExportRequest{}, sink);
            return;
        case ExportKind::Credit:
            writeCredit(store, request, sink);
            return;
        case ExportKind::Suppliers:
            writeSuppliers(store, request, sink);
            return;
        case ExportKind::Products:
            writeProducts(store, sink);
            return;
    }
}

QStringList saveExport(DatabaseHelper& store, const ExportRequest& request, SheetFormat format,
                       const QString& path, std::int64_t nowMs) {
    // Runs before any file in the folder is touched.
    refuseUnlessRegularFile(path);
    // Leftover part files of exports whose process is gone are removed from the target folder;
    // those of exports still running are kept.
    removeUnfinishedWorkbooks(QFileInfo(path).absolutePath());
    if (format == SheetFormat::Csv) {
        CsvFilesSink sink(path);
        writeExport(store, request, sink, nowMs);
        // CSV may write several files, one per table, so the sink reports which ones it wrote.
        return sink.writtenPaths();
    }
    XlsxSink sink(path);
    // If writeExport throws, finish is never reached, and the sink's destructor deletes the part
    // file, so nothing appears at path.
    writeExport(store, request, sink, nowMs);
    sink.finish();
    return {path};
}

QStringList streamCsvExport(DatabaseHelper& store, const ExportRequest& request, QIODevice& out,
                            std::int64_t nowMs) {
    CsvStreamSink sink(out);
    writeExport(store, request, sink, nowMs);
    // The sink decides which tables it leaves out; its list is returned as is.
    return sink.leftOut();
}

QString exportFileName(const ExportRequest& request, SheetFormat format, const QDate& today) {
    QString name = QStringLiteral("kestrava_") + exportKindName(request.kind) + QLatin1Char('_');
    // Dated when the kind has a period and either a range is set or the kind defaults to today
    // (sales, expenses). Credit and supplier exports without a range cover all time and get only
    // today's date.
    const bool dated =
        exportKindHasPeriod(request.kind) && (request.range || request.kind == ExportKind::Sales ||
                                              request.kind == ExportKind::Expenses);
    if (dated) {
        const QDate first = request.range ? request.range->firstDay : today;
        const QDate last = request.range ? request.range->lastDay : today;
        name += first.toString(Qt::ISODate);
        // The same first and last day gives one date; otherwise the name holds first_to_last.
        if (last != first) name += QStringLiteral("_to_") + last.toString(Qt::ISODate);
    } else {
        name += today.toString(Qt::ISODate);
    }
    return name + (format == SheetFormat::Xlsx ? QStringLiteral(".xlsx") : QStringLiteral(".csv"));
}

}  // namespace kestrava
