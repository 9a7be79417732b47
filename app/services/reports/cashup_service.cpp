/*
 * Builds one day's cash-up from the sales table and renders it as printable lines or as plain
 * text. buildCashup works inside one read snapshot. It reads the day's sold lines, then the lines
 * voided that day, then returns (lines with a negative qty). It groups lines into checkouts by
 * group, time, currency, payment way and rate, so each checkout's charge is worked out once.
 * Counts and dollar sums build up in a Cashup, its per-currency entries and a per-cashier list,
 * and currencyOf and cashierOf create each entry on first use. cashupLines turns a finished Cashup
 * into typed lines, and cashupText flattens those lines into text.
 */
#include "app/services/reports/cashup_service.h"

#include "app/db/counter/drawer_moves.h"
#include "app/db/database_helper.h"
#include "app/db/sale_rows.h"
#include "app/services/safety/journal_fingerprint.h"
#include "app/services/checkout_charge.h"
#include "app/services/printing/receipt_service.h"
#include "app/utils/count_text.h"
#include "app/utils/money.h"

#include <QHash>
#include <QSet>

#include <QDateTime>

#include <algorithm>
#include <functional>
#include <stdexcept>

namespace kestrava {

namespace {

// This order is the order of the cash-up's currency sections. A currency found in the data but not
// listed here is appended after these by currencyOf.
const QStringList kCurrencies = {QStringLiteral("USD"), QStringLiteral("ZAR"),
                                 QStringLiteral("ZiG")};

QString dollars(double value) { return usd(value); }

// "ZAR 1850.00 ($100.00)"; US dollars need no second figure.
QString both(const QString& currency, std::int64_t cents, double usdValue) {
    const QString amount = currency + ' ' + centsText(cents);
    if (currency == QLatin1String("USD")) return amount;
    return QStringLiteral("%1 (%2)").arg(amount, dollars(usdValue));
}

// Payment way of a line: 0 cash, 1 EcoCash (the approval code is stored), 2 credit.
#define WAY_SQL "CASE ecocash_code WHEN 'CASH' THEN 0 WHEN 'CREDIT' THEN 2 ELSE 1 END"
// A checkout's lines share a group id; older lines without one stand alone.
#define GROUP_SQL "COALESCE(NULLIF(sale_group_id, ''), NULLIF(sale_uuid, ''), 'row' || rowid)"
// When a voided line counts as voided: its void time, or its sale's time when it has none.
#define VOIDED_WHEN_SQL "(CASE WHEN voided_at IS NULL THEN timestamp ELSE voided_at END)"

// One checkout's lines of one currency, payment way and rate, as the charge reads them.
struct Checkout {
    QString group;
    std::int64_t timestamp = 0;
    QString currency;
    int way = 0;
    // The rate is the one stored on the lines. It is part of the key, so lines sold at different
    // rates within one checkout are charged separately.
    double rate = 1.0;
    QList<SaleRecord> lines;
};

// Joins the five parts with the control character 0x1f. The rate is written with 17 significant
// digits, enough to tell any two distinct doubles apart.
QString checkoutKey(const QString& group, std::int64_t timestamp, const QString& currency,
                    int way, double rate) {
    return group + QChar(0x1f) + QString::number(timestamp) + QChar(0x1f) + currency +
           QChar(0x1f) + QString::number(way) + QChar(0x1f) + QString::number(rate, 'g', 17);
}

// Picks the sold-cents field for a payment way as WAY_SQL numbers them: 0 is cash, 1 is EcoCash,
// and any other value is credit.
std::int64_t& wayCents(CurrencyCashup& cur, int way) {
    return way == 0 ? cur.cashCents : way == 1 ? cur.ecocashCents : cur.creditCents;
}

// Finds a currency's entry or appends a zeroed one. The returned reference points into the list,
// so it should not be held across a later append.
CurrencyCashup& currencyOf(Cashup& c, const QString& code) {
    for (CurrencyCashup& cur : c.currencies)
        if (cur.currency == code) return cur;
    c.currencies.append(CurrencyCashup{code});
    return c.currencies.last();
}

// Works the same find-or-append way as currencyOf, but for cashiers keyed by id. A new person
// starts with every count at zero.
CashierCashup& cashierOf(QList<CashierCashup>& people, std::int64_t id) {
    for (CashierCashup& p : people)
        if (p.cashierId == id) return p;
    CashierCashup person;
    person.cashierId = id;
    people.append(person);
    return people.last();
}

// step() yields a row only when sqlite_master lists a table of that name.
bool hasTable(db::Connection& conn, const char* name) {
    auto s = conn.prepare("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?");
    s.bind(1, name);
    return s.step();
}

// Returned today: each return checkout (its lines have a negative qty) paid back minus its own
// charge, which a device holding only the lines reads the same.
void addReturns(db::Connection& conn, Cashup& c, QList<CashierCashup>& people,
                const std::function<void(db::Statement&)>& bindRange) {
    // Binds the same way as the sold query. ?1 and ?2 give the half-open day range, ?3 the cashier
    // and ?4 the filter flag.
    auto lines = conn.prepare(
        "SELECT " GROUP_SQL ", timestamp, currency_used, " WAY_SQL ", rate_at_sale, "
        "total_usd_equiv, cashier_id, sale_uuid, product_id, qty FROM sales "
        "WHERE timestamp >= ?1 AND timestamp < ?2 AND qty < 0 AND (?4 = 0 OR cashier_id = ?3) "
        "ORDER BY timestamp, rowid");
    bindRange(lines);
    struct Line {
        QString uuid;
        std::int64_t productId = 0, qty = 0, cashier = 0;
    };
    QList<Checkout> checkouts;
    // Runs parallel to checkouts: lineInfo[k][i] describes checkouts[k].lines[i]. This lets the
    // per-line shares computed later be matched back to the product, cashier and uuid.
    QList<QList<Line>> lineInfo;
    QHash<QString, qsizetype> checkoutAt;
    while (lines.step()) {
        const QString group = lines.text(0);
        const std::int64_t timestamp = lines.int64(1);
        const QString currency = lines.text(2);
        const int way = static_cast<int>(lines.int64(3));
        const double rate = lines.real(4);
        const double usdValue = lines.real(5);
        const std::int64_t cashier = lines.int64(6);
        // A line joins an existing checkout only when group, time, currency, way and rate all
        // match.
        const QString key = checkoutKey(group, timestamp, currency, way, rate);
        auto at = checkoutAt.find(key);
        if (at == checkoutAt.end()) {
            at = checkoutAt.insert(key, checkouts.size());
            checkouts.append({group, timestamp, currency, way, rate, {}});
            lineInfo.append(QList<Line>());
        }
        SaleRecord line;
        line.rateAtSale = rate;
        line.totalUsdEquiv = usdValue;
        checkouts[*at].lines.append(line);
        // The stored qty of a return is negative, so it is negated to give the positive count that
        // CashupEvent::qty holds.
        lineInfo[*at].append({lines.text(7), lines.int64(8), -lines.int64(9), cashier});

        CurrencyCashup& cur = currencyOf(c, currency);
        cur.returns += 1;
        c.returns += 1;
        // returnedUsd takes the line's stored dollar value with its sign flipped. totalUsd and the
        // cashier's figures take that value as stored.
        c.returnedUsd -= usdValue;
        c.totalUsd += usdValue;
        CashierCashup& person = cashierOf(people, cashier);
        person.totalUsd += usdValue;
        if (way == 0) person.cashUsd += usdValue;
    }
    // Who approved a return is kept beside its lines once returns are made on this device.
    std::optional<db::Statement> approved;
    // Without the return_lines table, every return event gets an empty approver, which
    // cashupEventText prints as "not approved".
    if (hasTable(conn, "return_lines"))
        approved.emplace(conn.prepare("SELECT approved_by FROM return_lines WHERE sale_uuid = ?"));
    auto product = conn.prepare("SELECT name FROM products WHERE id = ?");
    auto user = conn.prepare("SELECT name FROM users WHERE id = ?");
    // Reuses a prepared statement, so it must be reset before each bind. It gives an empty string
    // when no row matches, which the event text shows as "(item gone)" or "by someone unknown".
    const auto textOf = [](db::Statement& s, const auto& key) {
        s.reset();
        s.bind(1, key);
        return s.step() ? s.text(0) : QString();
    };
    for (qsizetype k = 0; k < checkouts.size(); ++k) {
        const Checkout& checkout = checkouts.at(k);
        CurrencyCashup& cur = currencyOf(c, checkout.currency);
        // The charge of all the checkout's return lines is negated into the amount paid back, and
        // a charge with no cents value counts as 0. Only cash-way checkouts add to
        // returnsRefundedCents, which expected cash subtracts.
        const std::int64_t refund = -soldCharge(checkout.lines).cents().value_or(0);
        cur.returnedCents += refund;
        if (checkout.way == 0) cur.returnsRefundedCents += refund;
        const QList<ChargeCents> shares = soldShares(checkout.lines);
        for (qsizetype i = 0; i < lineInfo.at(k).size(); ++i) {
            const Line& l = lineInfo.at(k).at(i);
            // shares is indexed like checkout.lines, so position i matches lineInfo.at(k).at(i). A
            // missing share leaves the event's cents empty.
            const ChargeCents share = shares.at(i);
            c.events.append({CashupEvent::Return, checkout.timestamp,
                             textOf(product, l.productId), l.qty, checkout.currency,
                             share ? ChargeCents(-*share) : std::nullopt, textOf(user, l.cashier),
                             approved ? textOf(*approved, l.uuid) : QString()});
        }
    }
}

// Cash put in and taken out of the drawer: everyone's, or the cashier's own.
void addDrawerMoves(DatabaseHelper& store, Cashup& c) {
    // Each move adds to the cash-in or cash-out field of its own currency, using the cash-up's own
    // range and cashier filter.
    for (const DrawerMove& m : drawerMovesBetween(store, c.fromMs, c.toMs, c.cashierId)) {
        CurrencyCashup& cur = currencyOf(c, m.currency);
        (m.direction == DrawerMove::In ? cur.cashInCents : cur.cashOutCents) += m.amountCents;
    }
}

}  // namespace

QString cashupEventText(const CashupEvent& e) {
    const QString amount =
        e.cents ? e.currency + ' ' + centsText(*e.cents) : e.currency + QStringLiteral(" ?");
    QString who = e.by.isEmpty() ? QStringLiteral("by someone unknown") : QStringLiteral("by ") + e.by;
    who += e.approvedBy.isEmpty() ? QStringLiteral(", not approved")
                                  : QStringLiteral(", approved by ") + e.approvedBy;
    return QStringLiteral("%1 %2 %3 x%4 %5, %6")
        .arg(QDateTime::fromMSecsSinceEpoch(e.at).toString(QStringLiteral("HH:mm")),
             e.kind == CashupEvent::Void ? QStringLiteral("Void") : QStringLiteral("Return"),
             e.item.isEmpty() ? QStringLiteral("(item gone)") : e.item)
        .arg(e.qty)
        .arg(amount, who);
}

// Throws std::out_of_range when the code has no entry. After buildCashup, the three listed
// currencies always have one.
const CurrencyCashup& Cashup::currency(const QString& code) const {
    for (const CurrencyCashup& c : currencies)
        if (c.currency == code) return c;
    throw std::out_of_range("no such currency in the cash-up");
}

// Overwrites the float of a currency that is already present. An unknown code is ignored rather
// than added.
void Cashup::setOpeningFloat(const QString& code, std::int64_t cents) {
    for (CurrencyCashup& c : currencies)
        if (c.currency == code) c.floatCents = cents;
}

Cashup buildCashup(DatabaseHelper& store, const QDate& day, std::optional<std::int64_t> cashierId) {
    Cashup c;
    c.day = day;
    // The range runs from local midnight up to, but not including, the next local midnight. A day
    // of 23 or 25 hours at a clock change therefore still covers exactly its own sales.
    c.fromMs = day.startOfDay().toMSecsSinceEpoch();
    c.toMs = day.addDays(1).startOfDay().toMSecsSinceEpoch();
    c.cashierId = cashierId;
    // All three currencies are added first, so each one gets a section even on a day with no
    // sales.
    for (const QString& code : kCurrencies) c.currencies.append(CurrencyCashup{code});
    // Every day query is bound through this. ?3 is the cashier id or -1. ?4 is 0 for everyone's
    // day, which makes `?4 = 0 OR cashier_id = ?3` true for every row.
    const auto bindRange = [&](db::Statement& s) {
        s.bind(1, c.fromMs)
            .bind(2, c.toMs)
            .bind(3, cashierId.value_or(-1))
            .bind(4, cashierId ? 1 : 0);
    };
    QList<CashierCashup> people;

    // The lines sold, the voids and the journal line from one moment, so the figures agree.
    const DatabaseHelper::ReadSnapshot snapshot(store);
    db::Connection& conn = snapshot.connection();

    // Sold today: each checkout's charge, its lines in stored order.
    auto sold = conn.prepare(
        "SELECT " GROUP_SQL ", timestamp, currency_used, " WAY_SQL ", rate_at_sale, "
        "total_usd_equiv, cashier_id FROM sales WHERE timestamp >= ?1 AND timestamp < ?2 "
        "AND qty >= 0 AND (?4 = 0 OR cashier_id = ?3) ORDER BY timestamp, rowid");
    bindRange(sold);
    QList<Checkout> checkouts;
    QHash<QString, qsizetype> checkoutAt;
    QSet<QString> groups;
    QHash<std::int64_t, QSet<QString>> groupsOf;  // per cashier
    while (sold.step()) {
        const QString group = sold.text(0);
        const std::int64_t timestamp = sold.int64(1);
        const QString currency = sold.text(2);
        const int way = static_cast<int>(sold.int64(3));
        const double rate = sold.real(4);
        const double usdValue = sold.real(5);
        const std::int64_t cashier = sold.int64(6);
        const QString key = checkoutKey(group, timestamp, currency, way, rate);
        auto at = checkoutAt.find(key);
        if (at == checkoutAt.end()) {
            at = checkoutAt.insert(key, checkouts.size());
            checkouts.append({group, timestamp, currency, way, rate, {}});
            // A currency's sale count grows once per checkout key. A checkout paid partly in USD
            // and partly in ZAR therefore counts as a sale in both currencies, but only once
            // overall through groups.
            currencyOf(c, currency).sales += 1;
        }
        SaleRecord line;
        line.rateAtSale = rate;
        line.totalUsdEquiv = usdValue;
        checkouts[*at].lines.append(line);
        // The overall and per-cashier sale counts are keyed on group and time only, ignoring
        // currency, way and rate.
        const QString checkout = group + QChar(0x1f) + QString::number(timestamp);
        groups.insert(checkout);
        groupsOf[cashier].insert(checkout);

        // Dollar sums build up per line, unrounded. The cents figures are set after the loop from
        // each checkout's charge.
        CurrencyCashup& cur = currencyOf(c, currency);
        (way == 0 ? cur.cashUsd : way == 1 ? cur.ecocashUsd : cur.creditUsd) += usdValue;
        cur.items += 1;
        c.items += 1;
        c.totalUsd += usdValue;
        CashierCashup& person = cashierOf(people, cashier);
        person.items += 1;
        person.totalUsd += usdValue;
        if (way == 0) person.cashUsd += usdValue;
    }
    c.sales = groups.size();
    for (CashierCashup& person : people) person.sales = groupsOf.value(person.cashierId).size();
    // Each checkout's charge is worked out once from all its lines and added to its payment way,
    // rather than summing line by line. A charge with no cents value adds 0.
    for (const Checkout& k : checkouts)
        wayCents(currencyOf(c, k.currency), k.way) += soldCharge(k.lines).cents().value_or(0);

    // Voided today, whenever sold: each void gives back what it took off its checkout's
    // charge, so the whole checkout's lines are read, voided today or not.
    auto voided = conn.prepare(
        "SELECT rowid, " GROUP_SQL ", timestamp, currency_used, " WAY_SQL ", rate_at_sale, "
        "total_usd_equiv, cashier_id FROM sales WHERE " KESTRAVA_SALE_VOIDED
        " AND (?4 = 0 OR cashier_id = ?3) AND " VOIDED_WHEN_SQL " >= ?1 AND " VOIDED_WHEN_SQL
        " < ?2 ORDER BY rowid");
    // ?1 and ?2 bound the void time here, not the sale time.
    bindRange(voided);
    struct Void {
        std::int64_t rowid = 0;
        QString checkout;
        QString currency;
        int way = 0;
        double usd = 0;
        std::int64_t cashier = 0;
    };
    QList<Void> voids;
    QHash<QString, Checkout> voidedCheckouts;
    while (voided.step()) {
        // Columns are: 0 rowid, 1 group, 2 time, 3 currency, 4 way, 5 rate, 6 dollars, 7 cashier.
        // The checkout key is filled in just below.
        Void v{voided.int64(0), {}, voided.text(3), static_cast<int>(voided.int64(4)),
               voided.real(6), voided.int64(7)};
        const QString group = voided.text(1);
        const std::int64_t timestamp = voided.int64(2);
        const double rate = voided.real(5);
        v.checkout = checkoutKey(group, timestamp, v.currency, v.way, rate);
        // Each checkout is kept once however many of its lines were voided today, so its lines are
        // read and its refunds worked out only once.
        if (!voidedCheckouts.contains(v.checkout))
            voidedCheckouts.insert(v.checkout, {group, timestamp, v.currency, v.way, rate, {}});
        voids.append(v);
    }
    // What each of those checkouts' voids gave back, by line.
    QHash<std::int64_t, ChargeCents> refundOf;
    // Reads every line of one checkout, voided or not, matched on the same five parts as its key.
    // The rate bound here was read from the same column it is compared with.
    auto lines = conn.prepare(
        "SELECT rowid, total_usd_equiv, " KESTRAVA_SALE_VOIDED ", voided_at, timestamp "
        "FROM sales WHERE timestamp = ?1 AND " GROUP_SQL " = ?2 AND currency_used = ?3 AND "
        WAY_SQL " = ?4 AND rate_at_sale = ?5 ORDER BY rowid");
    for (const Checkout& k : std::as_const(voidedCheckouts)) {
        lines.reset();
        lines.bind(1, k.timestamp)
            .bind(2, k.group)
            .bind(3, k.currency)
            .bind(4, static_cast<std::int64_t>(k.way))
            .bind(5, k.rate);
        QList<SaleRecord> all;
        QList<std::int64_t> rowids;
        // rowids runs parallel to all, so the refund at index i can be stored under its line's
        // rowid.
        while (lines.step()) {
            SaleRecord line;
            rowids.append(lines.int64(0));
            line.totalUsdEquiv = lines.real(1);
            line.voided = lines.int64(2) == 1;
            if (!lines.isNull(3)) line.voidedAt = lines.int64(3);
            line.timestamp = lines.int64(4);
            line.rateAtSale = k.rate;
            all.append(line);
        }
        const QList<ChargeCents> refunds = voidRefunds(all);
        for (qsizetype i = 0; i < all.size(); ++i) refundOf.insert(rowids.at(i), refunds.at(i));
    }
    auto voidEvent = conn.prepare(
        "SELECT COALESCE(p.name, ''), s.qty, COALESCE(j.voided_by, ''), "
        "COALESCE(j.approved_by, ''), COALESCE(s.voided_at, s.timestamp) FROM sales AS s "
        "LEFT JOIN products AS p ON p.id = s.product_id "
        "LEFT JOIN void_journal AS j ON j.sale_uuid = s.sale_uuid WHERE s.rowid = ?");
    for (const Void& v : voids) {
        CurrencyCashup& cur = currencyOf(c, v.currency);
        // A refund that cannot be worked out adds 0 to the sums. The event keeps it empty, so its
        // text shows "?" instead of an amount.
        const std::int64_t cents = refundOf.value(v.rowid).value_or(0);
        voidEvent.reset();
        voidEvent.bind(1, v.rowid);
        // The event is added only when the row is found again. The counts below are kept either
        // way.
        if (voidEvent.step())
            c.events.append({CashupEvent::Void, voidEvent.int64(4), voidEvent.text(0),
                             voidEvent.int64(1), v.currency, refundOf.value(v.rowid),
                             voidEvent.text(2), voidEvent.text(3)});
        cur.voids += 1;
        cur.voidedCents += cents;
        cur.voidedUsd += v.usd;
        // Only cash-way voids are refunded from the drawer, so only they reach cashVoidedCents.
        if (v.way == 0) cur.cashVoidedCents += cents;
        c.voids += 1;
        c.voidedUsd += v.usd;
        c.totalUsd -= v.usd;
        CashierCashup& person = cashierOf(people, v.cashier);
        person.voids += 1;
        person.voidedUsd += v.usd;
        person.totalUsd -= v.usd;
        if (v.way == 0) person.cashUsd -= v.usd;
    }

    // Voids are appended to events before returns, so the stable sort keeps a void ahead of a
    // return at the same millisecond.
    addReturns(conn, c, people, bindRange);
    addDrawerMoves(store, c);
    std::stable_sort(c.events.begin(), c.events.end(),
                     [](const CashupEvent& a, const CashupEvent& b) { return a.at < b.at; });

    // A single cashier's cash-up names only that cashier. A name left empty because the user row
    // is gone prints as "ID n".
    if (cashierId) {
        auto name = conn.prepare("SELECT name FROM users WHERE id = ?");
        name.bind(1, *cashierId);
        if (name.step()) c.cashierName = name.text(0);
    } else {
        auto names = conn.prepare("SELECT name FROM users WHERE id = ?");
        for (CashierCashup& p : people) {
            names.reset();
            names.bind(1, p.cashierId);
            if (names.step()) p.name = names.text(0);
        }
    }
    // Cashiers are listed by name, then by id when names are equal, such as two accounts that are
    // gone. The list is kept only on everyone's day.
    if (!cashierId) {
        std::stable_sort(people.begin(), people.end(),
                         [](const CashierCashup& a, const CashierCashup& b) {
                             if (a.name != b.name) return a.name < b.name;
                             return a.cashierId < b.cashierId;
                         });
        c.cashiers = people;
    }
    // The float kept for this drawer: the cashier's own, or the one of everyone's day.
    for (CurrencyCashup& cur : c.currencies)
        cur.floatCents =
            store.getDrawerCount(day, cashierId.value_or(kWholeDayDrawer), cur.currency)
                .floatCents.value_or(0);
    // An empty journal line is left out of the printed cash-up.
    c.journalLine = journalFingerprintLine(store);
    return c;
}

#undef WAY_SQL
#undef GROUP_SQL
#undef VOIDED_WHEN_SQL

QString salesCount(std::int64_t n) {
    return countOf(n, "sale", "sales");
}

QString itemsCount(std::int64_t n) {
    return countOf(n, "item", "items");
}

// Lines come in this order: header, one block per currency, day totals, the by-cashier block
// (everyone's day only), voids and returns (only when any exist), then a closing rule and the
// journal line.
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
    if (c.cashierId)
        add(CashupLine::Text,
            QStringLiteral("Cashier: ") + (c.cashierName.isEmpty()
                                               ? QStringLiteral("ID %1").arg(*c.cashierId)
                                               : c.cashierName));
    for (const CurrencyCashup& cur : c.currencies) {
        // Gives amounts in the currency alone, without the dollar figure that both() adds.
        const auto amount = [&](std::int64_t cents) { return cur.currency + ' ' + centsText(cents); };
        add(CashupLine::Rule);
        add(CashupLine::Heading, cur.currency);
        add(CashupLine::Text, QStringLiteral("Opening float: ") + amount(cur.floatCents));
        add(CashupLine::Text,
            QStringLiteral("Cash taken: ") + both(cur.currency, cur.cashCents, cur.cashUsd));
        add(CashupLine::Text,
            QStringLiteral("EcoCash: ") + both(cur.currency, cur.ecocashCents, cur.ecocashUsd));
        add(CashupLine::Text, QStringLiteral("Credit given: ") +
                                  both(cur.currency, cur.creditCents, cur.creditUsd));
        add(CashupLine::Text, QStringLiteral("Voided today: %1 (%2)")
                                  .arg(both(cur.currency, cur.voidedCents, cur.voidedUsd),
                                       itemsCount(cur.voids)));
        add(CashupLine::Text, QStringLiteral("Cash refunded: ") + amount(cur.cashVoidedCents));
        add(CashupLine::Text, QStringLiteral("Returns refunded: ") + amount(cur.returnsRefundedCents));
        add(CashupLine::Text, QStringLiteral("Cash in: ") + amount(cur.cashInCents));
        add(CashupLine::Text, QStringLiteral("Cash out: ") + amount(cur.cashOutCents));
        // Example of expectedCashCents: a float of 1000, plus cash of 5000, minus 200 voided,
        // minus 300 returned, minus 500 taken out gives 5000 cents.
        add(CashupLine::Strong,
            QStringLiteral("Expected cash: ") + amount(cur.expectedCashCents()));
    }
    add(CashupLine::Rule);
    add(CashupLine::Text, QStringLiteral("Sales: %1 (%2)").arg(c.sales).arg(itemsCount(c.items)));
    add(CashupLine::Text, QStringLiteral("Items voided today: %1 (%2)")
                              .arg(c.voids)
                              .arg(dollars(c.voidedUsd)));
    // The returns line appears only on a day with returns, while the voids line always appears.
    if (c.returns > 0)
        add(CashupLine::Text, QStringLiteral("Items returned today: %1 (%2)")
                                  .arg(c.returns)
                                  .arg(dollars(c.returnedUsd)));
    add(CashupLine::Strong, QStringLiteral("TOTAL: ") + dollars(c.totalUsd));
    if (!c.cashierId && !c.cashiers.isEmpty()) {
        add(CashupLine::Rule);
        add(CashupLine::Heading, QStringLiteral("BY CASHIER"));
        for (const CashierCashup& p : c.cashiers) {
            add(CashupLine::Text,
                p.name.isEmpty() ? QStringLiteral("ID %1").arg(p.cashierId) : p.name);
            add(CashupLine::Text, QStringLiteral("  %1 (%2), %3 (cash %4), %5 voided")
                                      .arg(salesCount(p.sales), itemsCount(p.items),
                                           dollars(p.totalUsd), dollars(p.cashUsd),
                                           itemsCount(p.voids)));
        }
    }
    if (!c.events.isEmpty()) {
        add(CashupLine::Rule);
        add(CashupLine::Heading, QStringLiteral("VOIDS AND RETURNS"));
        for (const CashupEvent& e : c.events) add(CashupLine::Text, cashupEventText(e));
    }
    add(CashupLine::Rule);
    if (!c.journalLine.isEmpty()) add(CashupLine::Text, c.journalLine);
    return lines;
}

// Rule lines print the receipt's separator in place of their empty text. Every other kind prints
// its text alone, so titles and headings lose their styling.
QString cashupText(const Cashup& c, const QString& businessName, const QDateTime& printedAt) {
    QString text;
    for (const CashupLine& line : cashupLines(c, businessName, printedAt))
        text += (line.kind == CashupLine::Rule ? QString::fromLatin1(ReceiptService::kSeparator)
                                               : line.text) +
                '\n';
    return text;
}

}  // namespace kestrava
