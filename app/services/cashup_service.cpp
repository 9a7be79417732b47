/*
 * Builds one local day's cash-up from the sales table and lays it out for printing. buildCashup
 * works out the half-open millisecond window of the day. On one exclusive connection it runs a
 * grouped sum over sales, folds each row into its currency's figures and the day's totals, and
 * then either looks up the one cashier's name or reads a per-cashier breakdown. The journal
 * fingerprint is read after that connection is released. cashupLines turns a Cashup into typed
 * printable lines, and cashupText flattens those lines into plain text.
 */
#include "app/services/cashup_service.h"

#include "app/db/database_helper.h"
#include "app/services/journal_fingerprint.h"
#include "app/services/receipt_service.h"

#include <QDateTime>

#include <stdexcept>

namespace kestrava {

namespace {

// Fixed listing order; buildCashup seeds its currencies in this order, so an index into this list
// is also an index into Cashup::currencies.
const QStringList kCurrencies = {QStringLiteral("USD"), QStringLiteral("ZAR"),
                                 QStringLiteral("ZiG")};

QString amount(const QString& currency, double value) {
    return currency + ' ' + ReceiptService::money(value);
}
QString dollars(double value) {
    return '$' + ReceiptService::money(value);
}

// "ZAR 1850.00 ($100.00)"; US dollars need no second figure.
QString both(const QString& currency, double value, double usdValue) {
    // A US dollar figure is already in dollars, so it prints once as "USD 100.00"; any other
    // currency adds its dollar value in brackets.
    if (currency == QLatin1String("USD")) return amount(currency, value);
    return QStringLiteral("%1 (%2)").arg(amount(currency, value), dollars(usdValue));
}

}  // namespace

// Linear search over every entry, including one appended for a currency outside kCurrencies;
// throws std::out_of_range when the code is absent.
const CurrencyCashup& Cashup::currency(const QString& code) const {
    for (const CurrencyCashup& c : currencies)
        if (c.currency == code) return c;
    throw std::out_of_range("no such currency in the cash-up");
}

Cashup buildCashup(DatabaseHelper& store, const QDate& day, std::optional<std::int64_t> cashierId) {
    Cashup c;
    c.day = day;
    c.fromMs = day.startOfDay().toMSecsSinceEpoch();
    // The window is [start of day, start of next day), taken from the next day's own start so a
    // day of unusual length still ends where the next one begins.
    c.toMs = day.addDays(1).startOfDay().toMSecsSinceEpoch();
    c.cashierId = cashierId;
    for (const QString& code : kCurrencies) c.currencies.append(CurrencyCashup{code});
    // With no cashier, ?4 is 0 and the "?4 = 0 OR ..." test passes every row, so the -1 bound to
    // ?3 is never compared.
    const auto bindRange = [&](db::Statement& s) {
        s.bind(1, c.fromMs)
            .bind(2, c.toMs)
            .bind(3, cashierId.value_or(-1))
            .bind(4, cashierId ? 1 : 0);
    };

    store.withExclusiveConnection([&](db::Connection& conn) {
        // Payment way: 0 cash, 1 EcoCash (the approval code is stored), 2 credit.
        auto sums = conn.prepare(
            "SELECT currency_used, CASE ecocash_code WHEN 'CASH' THEN 0 WHEN 'CREDIT' THEN 2 ELSE "
            "1 END, "
            "COALESCE(voided, 0) = 1, count(*), total(total_usd_equiv), total(total_usd_equiv * "
            "rate_at_sale) "
            "FROM sales WHERE timestamp >= ?1 AND timestamp < ?2 AND (?4 = 0 OR cashier_id = ?3) "
            "GROUP BY 1, 2, 3");
        // Each result row is one combination of currency, payment way and voided flag; SQLite's
        // total() returns 0.0 rather than NULL when nothing is summed, and column 5 sums each line
        // converted at its own sale rate.
        bindRange(sums);
        while (sums.step()) {
            const QString code = sums.text(0);
            // A listed currency keeps its seeded slot; any other currency gets an entry appended
            // after the three.
            qsizetype i = kCurrencies.indexOf(code);
            if (i < 0) {
                c.currencies.append(CurrencyCashup{code});
                i = c.currencies.size() - 1;
            }
            CurrencyCashup& cur = c.currencies[i];
            const int way = static_cast<int>(sums.int64(1));
            const bool voided = sums.int64(2) == 1;
            const std::int64_t n = sums.int64(3);
            const double usd = sums.real(4);
            const double local = sums.real(5);
            // Voided rows count only toward the void figures; continue keeps them out of the sales
            // count, the day's total and the payment-way buckets.
            if (voided) {
                cur.voids += n;
                cur.voided += local;
                cur.voidedUsd += usd;
                c.voids += n;
                c.voidedUsd += usd;
                continue;
            }
            cur.sales += n;
            c.sales += n;
            c.totalUsd += usd;
            // way comes from the SQL CASE: 0 for "CASH", 2 for "CREDIT", and 1 for any other code,
            // which is an EcoCash approval code.
            if (way == 0) {
                cur.cash += local;
                cur.cashUsd += usd;
            } else if (way == 1) {
                cur.ecocash += local;
                cur.ecocashUsd += usd;
            } else {
                cur.credit += local;
                cur.creditUsd += usd;
            }
        }
        // A single cashier's cash-up only needs the name and returns before the breakdown query,
        // so cashiers stays empty; the name stays empty if no user row matches.
        if (cashierId) {
            auto name = conn.prepare("SELECT name FROM users WHERE id = ?");
            name.bind(1, *cashierId);
            if (name.step()) c.cashierName = name.text(0);
            return;
        }
        // LEFT JOIN keeps sales whose user row is gone, with a NULL name; counts come out of
        // total() as reals, hence the casts below. Only this all-cashier path reaches it, so ?4 is
        // 0 here.
        auto people = conn.prepare(
            "SELECT s.cashier_id, u.name, "
            "total(CASE WHEN COALESCE(s.voided, 0) = 1 THEN 0 ELSE 1 END), "
            "total(CASE WHEN COALESCE(s.voided, 0) = 1 THEN 1 ELSE 0 END), "
            "total(CASE WHEN COALESCE(s.voided, 0) = 1 THEN 0 ELSE s.total_usd_equiv END), "
            "total(CASE WHEN COALESCE(s.voided, 0) = 0 AND s.ecocash_code = 'CASH' THEN "
            "s.total_usd_equiv ELSE 0 END), "
            "total(CASE WHEN COALESCE(s.voided, 0) = 1 THEN s.total_usd_equiv ELSE 0 END) "
            "FROM sales s LEFT JOIN users u ON u.id = s.cashier_id "
            "WHERE s.timestamp >= ?1 AND s.timestamp < ?2 AND (?4 = 0 OR s.cashier_id = ?3) "
            "GROUP BY s.cashier_id ORDER BY u.name, s.cashier_id");
        bindRange(people);
        while (people.step()) {
            CashierCashup p;
            p.cashierId = people.int64(0);
            // A NULL name becomes an empty string, which the printout replaces with "ID n".
            p.name = people.isNull(1) ? QString() : people.text(1);
            p.sales = static_cast<std::int64_t>(people.real(2));
            p.voids = static_cast<std::int64_t>(people.real(3));
            p.totalUsd = people.real(4);
            p.cashUsd = people.real(5);
            p.voidedUsd = people.real(6);
            c.cashiers.append(p);
        }
    });
    // Read after withExclusiveConnection returns, outside the connection used for the sums.
    c.journalLine = journalFingerprintLine(store);
    return c;
}

// The first lines are the header, the day, the print time and the cashier if there is one. Then
// comes one block per currency, then the day's totals, then the breakdown by cashier for the
// all-cashier view only, and last the journal line.
std::vector<CashupLine> cashupLines(const Cashup& c, const QString& businessName,
                                    const QDateTime& printedAt) {
    std::vector<CashupLine> lines;
    const auto add = [&](CashupLine::Kind kind, const QString& text = {}) {
        lines.push_back({kind, text});
    };
    add(CashupLine::Title, ReceiptService::headerName(businessName));
    add(CashupLine::Strong, QStringLiteral("Cash-up"));
    add(CashupLine::Rule);
    add(CashupLine::Text, QStringLiteral("Day: ") + c.day.toString(QStringLiteral("yyyy-MM-dd")));
    add(CashupLine::Text,
        QStringLiteral("Printed: ") + printedAt.toString(QStringLiteral("yyyy-MM-dd HH:mm")));
    // Falls back to "ID 7" for cashier 7 when no name was found.
    if (c.cashierId)
        add(CashupLine::Text,
            QStringLiteral("Cashier: ") + (c.cashierName.isEmpty()
                                               ? QStringLiteral("ID %1").arg(*c.cashierId)
                                               : c.cashierName));
    // Every entry gets a block, even one with all figures at zero, so the three listed currencies
    // always print.
    for (const CurrencyCashup& cur : c.currencies) {
        add(CashupLine::Rule);
        add(CashupLine::Heading, cur.currency);
        add(CashupLine::Text,
            QStringLiteral("Cash taken: ") + both(cur.currency, cur.cash, cur.cashUsd));
        add(CashupLine::Text,
            QStringLiteral("EcoCash: ") + both(cur.currency, cur.ecocash, cur.ecocashUsd));
        add(CashupLine::Text,
            QStringLiteral("Credit given: ") + both(cur.currency, cur.credit, cur.creditUsd));
        // The first arg fills %1 with the amounts and the second fills %2 with the count, e.g.
        // "Voided: ZAR 185.00 ($10.00) (2)".
        add(CashupLine::Text, QStringLiteral("Voided: %1 (%2)")
                                  .arg(both(cur.currency, cur.voided, cur.voidedUsd))
                                  .arg(cur.voids));
        // Shown in the currency alone, with no dollar figure.
        add(CashupLine::Strong,
            QStringLiteral("Expected cash: ") + amount(cur.currency, cur.expectedCash()));
    }
    add(CashupLine::Rule);
    add(CashupLine::Text, QStringLiteral("Sales: %1").arg(c.sales));
    add(CashupLine::Text, QStringLiteral("Voids: %1 (%2)").arg(c.voids).arg(dollars(c.voidedUsd)));
    add(CashupLine::Strong, QStringLiteral("TOTAL: ") + dollars(c.totalUsd));
    // A single cashier's cash-up never lists this section, and neither does a day with no sales
    // rows.
    if (!c.cashierId && !c.cashiers.isEmpty()) {
        add(CashupLine::Rule);
        add(CashupLine::Heading, QStringLiteral("BY CASHIER"));
        for (const CashierCashup& p : c.cashiers) {
            add(CashupLine::Text,
                p.name.isEmpty() ? QStringLiteral("ID %1").arg(p.cashierId) : p.name);
            // arg(a, b) fills the two lowest remaining placeholders (%2, %3) after %1 is taken,
            // e.g. "  4 sales, $12.50 (cash $8.00), 1 voids".
            add(CashupLine::Text, QStringLiteral("  %1 sales, %2 (cash %3), %4 voids")
                                      .arg(p.sales)
                                      .arg(dollars(p.totalUsd), dollars(p.cashUsd))
                                      .arg(p.voids));
        }
    }
    add(CashupLine::Rule);
    // The closing rule prints even when there is no journal line.
    if (!c.journalLine.isEmpty()) add(CashupLine::Text, c.journalLine);
    return lines;
}

// Rule lines become the receipt separator; every other kind prints only its text, so Title,
// Heading and Strong lose their styling here.
QString cashupText(const Cashup& c, const QString& businessName, const QDateTime& printedAt) {
    QString text;
    for (const CashupLine& line : cashupLines(c, businessName, printedAt))
        text += (line.kind == CashupLine::Rule ? QString::fromLatin1(ReceiptService::kSeparator)
                                               : line.text) +
                '\n';
    return text;
}

}  // namespace kestrava
