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

// One currency's drawer for the day, in cents of the currency as the till charged them: each
// checkout's lines summed, converted at its rate and rounded to cents once. A day's sales are
// the lines sold that day (voided since or not); its voids are the lines voided that day,
// whenever they were sold (a void without a time counts on its sale's day), each refunded at
// its own cents. The *Usd fields are the same lines in US dollars, unrounded.
struct CurrencyCashup {
    QString currency;
    std::int64_t cashCents = 0, ecocashCents = 0, creditCents = 0;  // sold today
    std::int64_t voidedCents = 0;      // voided today, every payment way
    std::int64_t cashVoidedCents = 0;  // of which paid in cash: refunded from the drawer
    double cashUsd = 0, ecocashUsd = 0, creditUsd = 0, voidedUsd = 0;
    std::int64_t sales = 0;  // lines sold today
    std::int64_t voids = 0;  // lines voided today
    std::int64_t floatCents = 0;  // the opening float: as kept for this drawer, or as typed
    // What the drawer should hold: the float, plus the cash taken, minus the cash refunded.
    std::int64_t expectedCashCents() const { return floatCents + cashCents - cashVoidedCents; }
};

struct CashierCashup {
    std::int64_t cashierId = 0;
    QString name;  // empty when the account is gone
    std::int64_t sales = 0;
    std::int64_t voids = 0;
    double totalUsd = 0;  // sold today less voided today
    double cashUsd = 0;   // cash sold today less cash voided today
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
    double totalUsd = 0;  // sold today less voided today
    double voidedUsd = 0;
    QString journalLine;  // where the sales journal stood when the figures were read

    const CurrencyCashup& currency(const QString& code) const;
    void setOpeningFloat(const QString& code, std::int64_t cents);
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
