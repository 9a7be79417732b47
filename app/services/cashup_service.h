#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

namespace kestrava {

class DatabaseHelper;

// One currency's drawer for the day. Amounts in the currency itself are the line totals at
// the rate of each sale; the *Usd fields are the same lines in US dollars.
struct CurrencyCashup {
    QString currency;
    double cash = 0, ecocash = 0, credit = 0, voided = 0;
    double cashUsd = 0, ecocashUsd = 0, creditUsd = 0, voidedUsd = 0;
    std::int64_t sales = 0;  // lines not voided
    std::int64_t voids = 0;
    // What the drawer should hold in this currency: the cash taken (change already given).
    double expectedCash() const { return cash; }
};

struct CashierCashup {
    std::int64_t cashierId = 0;
    QString name;  // empty when the account is gone
    std::int64_t sales = 0;
    std::int64_t voids = 0;
    double totalUsd = 0;
    double cashUsd = 0;
    double voidedUsd = 0;
};

struct Cashup {
    QDate day;
    std::int64_t fromMs = 0, toMs = 0;
    std::optional<std::int64_t> cashierId;  // one cashier's own sales only
    QString cashierName;
    QList<CurrencyCashup> currencies;  // USD, ZAR, ZiG, always all three, in that order
    QList<CashierCashup> cashiers;     // everyone's day only
    std::int64_t sales = 0;
    std::int64_t voids = 0;
    double totalUsd = 0;
    double voidedUsd = 0;
    QString journalLine;  // where the sales journal stood when the figures were read

    const CurrencyCashup& currency(const QString& code) const;
};

// The day's figures from the sales table (sums in SQL): local calendar day `day`, all
// cashiers or only `cashierId`.
Cashup buildCashup(DatabaseHelper& store, const QDate& day,
                   std::optional<std::int64_t> cashierId = std::nullopt);

// The cash-up as lines for paper: the receipt's wording style, one entry per printed line.
struct CashupLine {
    enum Kind { Title, Heading, Text, Strong, Rule };
    Kind kind = Text;
    QString text;
};
std::vector<CashupLine> cashupLines(const Cashup& c, const QString& businessName,
                                    const QDateTime& printedAt);
// The same lines as plain text (rules as the receipt's separator), each ending in a newline.
QString cashupText(const Cashup& c, const QString& businessName, const QDateTime& printedAt);

}  // namespace kestrava
