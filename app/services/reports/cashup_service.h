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
// checkout's charge (app/services/checkout_charge.h). A day's sales are the checkouts rung up
// that day (voided since or not); its voids are the items voided that day, whenever they were
// sold (a void without a time counts on its sale's day), each giving back the difference it
// made to its checkout's charge. The *Usd fields are the same items in US dollars, unrounded.
// A sale is one checkout; an item is one of its lines.
struct CurrencyCashup {
    QString currency;
    std::int64_t cashCents = 0, ecocashCents = 0, creditCents = 0;  // sold today
    std::int64_t voidedCents = 0;      // voided today, every payment way
    std::int64_t cashVoidedCents = 0;  // of which paid in cash: refunded from the drawer
    double cashUsd = 0, ecocashUsd = 0, creditUsd = 0, voidedUsd = 0;
    std::int64_t sales = 0;  // checkouts sold today
    std::int64_t items = 0;  // items sold today
    std::int64_t voids = 0;  // items voided today
    std::int64_t floatCents = 0;  // the opening float: as kept for this drawer, or as typed
    // Returns made today (lines with a negative qty): what their checkouts paid back, every
    // payment way, and of that what was paid back in cash from the drawer.
    std::int64_t returnedCents = 0, returnsRefundedCents = 0;
    std::int64_t returns = 0;  // items returned today
    // Cash put into and taken out of the drawer without a sale.
    std::int64_t cashInCents = 0, cashOutCents = 0;
    // What the drawer should hold: the float, plus the cash taken, minus the cash refunded for
    // voids and for returns, plus the cash put in, minus the cash taken out.
    std::int64_t expectedCashCents() const {
        return floatCents + cashCents - cashVoidedCents - returnsRefundedCents + cashInCents -
               cashOutCents;
    }
};

// A void or a return of the day, with who did it and who approved it.
struct CashupEvent {
    enum Kind { Void, Return };
    Kind kind = Void;
    std::int64_t at = 0;  // when it took effect
    QString item;         // the product's name
    std::int64_t qty = 0;  // items taken back (positive)
    QString currency;
    std::optional<std::int64_t> cents;  // what it paid back, in the line's currency
    QString by;          // empty when not known (a void carried over from before the journal)
    QString approvedBy;  // empty when no approval was asked
};

struct CashierCashup {
    std::int64_t cashierId = 0;
    QString name;  // empty when the account is gone
    std::int64_t sales = 0;  // checkouts
    std::int64_t items = 0;
    std::int64_t voids = 0;  // items voided
    double totalUsd = 0;  // sold today less voided and returned today
    double cashUsd = 0;   // cash sold today less cash voided and returned today
    double voidedUsd = 0;
};

struct Cashup {
    QDate day;
    std::int64_t fromMs = 0, toMs = 0;
    std::optional<std::int64_t> cashierId;  // one cashier's own sales only
    QString cashierName;
    QList<CurrencyCashup> currencies;  // USD, ZAR, ZiG, always all three, in that order
    QList<CashierCashup> cashiers;     // everyone's day only
    std::int64_t sales = 0;  // checkouts sold today
    std::int64_t items = 0;  // items sold today
    std::int64_t voids = 0;  // items voided today
    std::int64_t returns = 0;  // items returned today
    double totalUsd = 0;  // sold today less voided and returned today
    double voidedUsd = 0;
    double returnedUsd = 0;  // positive
    QList<CashupEvent> events;  // voids and returns, in the order they happened
    QString journalLine;  // where the sales journal stood when the figures were read

    const CurrencyCashup& currency(const QString& code) const;
    void setOpeningFloat(const QString& code, std::int64_t cents);
};

// "1 sale", "3 sales"; "1 item", "3 items".
QString salesCount(std::int64_t n);
QString itemsCount(std::int64_t n);

// The day's figures from the sales table (sums in SQL): local calendar day `day`, all
// cashiers or only `cashierId`.
Cashup buildCashup(DatabaseHelper& store, const QDate& day,
                   std::optional<std::int64_t> cashierId = std::nullopt);

// "Void" / "Return", the item, its quantity and amount, who did it and who approved it.
QString cashupEventText(const CashupEvent& e);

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
