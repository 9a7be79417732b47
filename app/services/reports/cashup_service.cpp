#include "app/services/reports/cashup_service.h"

#include "app/db/database_helper.h"
#include "app/db/sale_rows.h"
#include "app/services/safety/journal_fingerprint.h"
#include "app/services/printing/receipt_service.h"
#include "app/utils/money.h"

#include <QHash>

#include <QDateTime>

#include <algorithm>
#include <stdexcept>

namespace kestrava {

namespace {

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

// One checkout's lines of one currency and payment way.
struct Checkout {
    QString currency;
    int way = 0;
    double rate = 1.0;
    double usd = 0.0;
};

CurrencyCashup& currencyOf(Cashup& c, const QString& code) {
    for (CurrencyCashup& cur : c.currencies)
        if (cur.currency == code) return cur;
    c.currencies.append(CurrencyCashup{code});
    return c.currencies.last();
}

CashierCashup& cashierOf(QList<CashierCashup>& people, std::int64_t id) {
    for (CashierCashup& p : people)
        if (p.cashierId == id) return p;
    CashierCashup person;
    person.cashierId = id;
    people.append(person);
    return people.last();
}

}  // namespace

const CurrencyCashup& Cashup::currency(const QString& code) const {
    for (const CurrencyCashup& c : currencies)
        if (c.currency == code) return c;
    throw std::out_of_range("no such currency in the cash-up");
}

void Cashup::setOpeningFloat(const QString& code, std::int64_t cents) {
    for (CurrencyCashup& c : currencies)
        if (c.currency == code) c.floatCents = cents;
}

Cashup buildCashup(DatabaseHelper& store, const QDate& day, std::optional<std::int64_t> cashierId) {
    Cashup c;
    c.day = day;
    c.fromMs = day.startOfDay().toMSecsSinceEpoch();
    c.toMs = day.addDays(1).startOfDay().toMSecsSinceEpoch();
    c.cashierId = cashierId;
    for (const QString& code : kCurrencies) c.currencies.append(CurrencyCashup{code});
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
    // Sold today, in stored order, so that each checkout's lines add up in the order the
    // till added them.
    auto sold = conn.prepare(
        "SELECT " GROUP_SQL ", currency_used, " WAY_SQL ", rate_at_sale, total_usd_equiv, "
        "cashier_id FROM sales WHERE timestamp >= ?1 AND timestamp < ?2 "
        "AND (?4 = 0 OR cashier_id = ?3) ORDER BY timestamp, rowid");
    bindRange(sold);
    QList<Checkout> checkouts;
    QHash<QString, qsizetype> checkoutAt;
    while (sold.step()) {
        Checkout line{sold.text(1), static_cast<int>(sold.int64(2)), sold.real(3),
                      sold.real(4)};
        const QString key = sold.text(0) + QChar(0x1f) + line.currency + QChar(0x1f) +
                            QString::number(line.way) + QChar(0x1f) +
                            QString::number(line.rate, 'g', 17);
        auto at = checkoutAt.find(key);
        if (at == checkoutAt.end()) {
            at = checkoutAt.insert(key, checkouts.size());
            checkouts.append({line.currency, line.way, line.rate, 0.0});
        }
        checkouts[*at].usd += line.usd;
        CurrencyCashup& cur = currencyOf(c, line.currency);
        (line.way == 0 ? cur.cashUsd : line.way == 1 ? cur.ecocashUsd : cur.creditUsd) +=
            line.usd;
        cur.sales += 1;
        c.sales += 1;
        c.totalUsd += line.usd;
        CashierCashup& person = cashierOf(people, sold.int64(5));
        person.sales += 1;
        person.totalUsd += line.usd;
        if (line.way == 0) person.cashUsd += line.usd;
    }
    for (const Checkout& k : checkouts) {
        const std::int64_t cents = toCents(k.usd * k.rate);
        CurrencyCashup& cur = currencyOf(c, k.currency);
        (k.way == 0 ? cur.cashCents : k.way == 1 ? cur.ecocashCents : cur.creditCents) +=
            cents;
    }

    // Voided today, whenever sold: the refund leaves today's drawer.
    auto voided = conn.prepare(
        "SELECT currency_used, " WAY_SQL ", rate_at_sale, total_usd_equiv, cashier_id "
        "FROM sales WHERE " KESTRAVA_SALE_VOIDED " AND (?4 = 0 OR cashier_id = ?3) AND "
        "(CASE WHEN voided_at IS NULL THEN timestamp ELSE voided_at END) >= ?1 AND "
        "(CASE WHEN voided_at IS NULL THEN timestamp ELSE voided_at END) < ?2 "
        "ORDER BY rowid");
    bindRange(voided);
    while (voided.step()) {
        CurrencyCashup& cur = currencyOf(c, voided.text(0));
        const int way = static_cast<int>(voided.int64(1));
        const double usdValue = voided.real(3);
        const std::int64_t cents = toCents(usdValue * voided.real(2));
        cur.voids += 1;
        cur.voidedCents += cents;
        cur.voidedUsd += usdValue;
        if (way == 0) cur.cashVoidedCents += cents;
        c.voids += 1;
        c.voidedUsd += usdValue;
        c.totalUsd -= usdValue;
        CashierCashup& person = cashierOf(people, voided.int64(4));
        person.voids += 1;
        person.voidedUsd += usdValue;
        person.totalUsd -= usdValue;
        if (way == 0) person.cashUsd -= usdValue;
    }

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
    c.journalLine = journalFingerprintLine(store);
    return c;
}

#undef WAY_SQL
#undef GROUP_SQL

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
                                  .arg(both(cur.currency, cur.voidedCents, cur.voidedUsd))
                                  .arg(cur.voids));
        add(CashupLine::Text, QStringLiteral("Cash refunded: ") + amount(cur.cashVoidedCents));
        add(CashupLine::Strong,
            QStringLiteral("Expected cash: ") + amount(cur.expectedCashCents()));
    }
    add(CashupLine::Rule);
    add(CashupLine::Text, QStringLiteral("Sales: %1").arg(c.sales));
    add(CashupLine::Text,
        QStringLiteral("Voids today: %1 (%2)").arg(c.voids).arg(dollars(c.voidedUsd)));
    add(CashupLine::Strong, QStringLiteral("TOTAL: ") + dollars(c.totalUsd));
    if (!c.cashierId && !c.cashiers.isEmpty()) {
        add(CashupLine::Rule);
        add(CashupLine::Heading, QStringLiteral("BY CASHIER"));
        for (const CashierCashup& p : c.cashiers) {
            add(CashupLine::Text,
                p.name.isEmpty() ? QStringLiteral("ID %1").arg(p.cashierId) : p.name);
            add(CashupLine::Text, QStringLiteral("  %1 sales, %2 (cash %3), %4 voids")
                                      .arg(p.sales)
                                      .arg(dollars(p.totalUsd), dollars(p.cashUsd))
                                      .arg(p.voids));
        }
    }
    add(CashupLine::Rule);
    if (!c.journalLine.isEmpty()) add(CashupLine::Text, c.journalLine);
    return lines;
}

QString cashupText(const Cashup& c, const QString& businessName, const QDateTime& printedAt) {
    QString text;
    for (const CashupLine& line : cashupLines(c, businessName, printedAt))
        text += (line.kind == CashupLine::Rule ? QString::fromLatin1(ReceiptService::kSeparator)
                                               : line.text) +
                '\n';
    return text;
}

}  // namespace kestrava
