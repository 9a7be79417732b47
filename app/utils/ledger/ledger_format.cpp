/*
 * Turns stored rates, picked dates and typed dialog fields into ledger values. ratesFromRows
 * builds the lookup that checkLedgerEntry hands to usableRate. The date helpers convert between
 * local calendar days and epoch milliseconds in the machine's time zone. checkLedgerEntry parses
 * the amount and paid-now texts and gathers at most one error per field. Only when no error is set
 * does it convert both amounts to US dollars and stamp the entry time and due date.
 */
#include "app/utils/ledger/ledger_format.h"


#include <QDateTime>
#include <QTime>

#include <cmath>

namespace kestrava {

RatesMap ratesFromRows(const QList<ExchangeRate>& rows) {
    RatesMap rates{{QStringLiteral("USD"), 1.0}};
    // insert replaces an existing key, so when rows repeat a currency the last row wins.
    for (const ExchangeRate& row : rows) rates.insert(row.currency, row.rate);
    return rates;
}

std::int64_t entryTimestamp(const QDate& picked, std::int64_t nowMs) {
    // Today is decided by local calendar date. An entry made today keeps the exact current
    // instant, so entries made on the same day sort by when they were typed.
    if (picked == localDate(nowMs)) return nowMs;
    // A back-dated entry sits at midday, clear of any daylight-saving shift at either end.
    return QDateTime(picked, QTime(12, 0)).toMSecsSinceEpoch();
}

// startOfDay gives the first moment of the day in local time.
std::int64_t localMidnightMs(const QDate& day) { return day.startOfDay().toMSecsSinceEpoch(); }

QDate localDate(std::int64_t ms) { return QDateTime::fromMSecsSinceEpoch(ms).date(); }

QString ledgerDate(std::int64_t ms) {
    const QDate d = localDate(ms);
    // Only month and day are padded to two digits; the year is printed as it is.
    return QStringLiteral("%1-%2-%3")
        .arg(d.year())
        .arg(d.month(), 2, 10, QLatin1Char('0'))
        .arg(d.day(), 2, 10, QLatin1Char('0'));
}

LedgerEntryCheck checkLedgerEntry(const LedgerEntryFields& fields, const RatesMap& rates,
                                  const LedgerEntryOptions& options, std::int64_t nowMs) {
    LedgerEntryCheck check;
    const QString description = fields.description.trimmed();
    if (options.descriptionRequired && description.isEmpty())
        check.errors.description = QStringLiteral("Required");

    const bool isUsd = fields.currency == QLatin1String("USD");
    const std::optional<double> usable = usableRate(rates, fields.currency);
    const MoneyInput typed = parseMoneyInput(fields.amount);
    std::optional<double> amount;
    // The cap message is checked first, so an oversized amount gets it instead of the generic one.
    // Zero, negative, blank and unreadable amounts all get "Enter a valid amount". The
    // missing-rate message appears only once the amount itself is fine.
    if (typed.error == MoneyInputError::TooLarge)
        check.errors.amount = tooLargeMessage();
    else if (!typed.ok() || typed.value <= 0)
        check.errors.amount = QStringLiteral("Enter a valid amount");
    else if (!usable)
        check.errors.amount =
            QStringLiteral("Set the %1 rate first (Rates tab)").arg(fields.currency);
    // The amount is kept even when the rate is missing, so paid-now can still be compared with the
    // purchase total.
    if (typed.ok() && typed.value > 0) amount = typed.value;
    // The 0.0 fallback is never divided by, because a missing rate sets an amount error and the
    // function returns early.
    const double rate = usable.value_or(0.0);

    std::optional<double> paidNow;
    // A blank paid-now means nothing was paid and is not an error.
    if (options.askPaidNow && !fields.paidNow.trimmed().isEmpty()) {
        const MoneyInput paid = parseMoneyInput(fields.paidNow);
        if (paid.error == MoneyInputError::TooLarge)
            check.errors.paidNow = tooLargeMessage();
        else if (!paid.ok())
            check.errors.paidNow = QStringLiteral("Enter a valid amount");
        else if (amount && paid.value > *amount)
            check.errors.paidNow = QStringLiteral("More than the purchase total");
        else
            paidNow = paid.value;
    }

    // With any error the check goes back with value empty.
    if (check.errors.any()) return check;

    LedgerEntryInput input;
    input.description = description;
    input.currency = fields.currency;
    input.rate = rate;
    // amount is certain to be set here, since an unset amount always left an amount error.
    // Example: 185 ZAR at a rate of 18.5 is 10 USD.
    input.amountUsd = isUsd ? *amount : *amount / rate;
    const double paid = paidNow.value_or(0.0);
    input.paidNowUsd = isUsd ? paid : paid / rate;
    input.timestamp = entryTimestamp(fields.entryDate, nowMs);
    // A picked due day is ignored unless the dialog asks for one; it is stored as that day's local
    // midnight.
    if (options.askDueDate && fields.dueDay) input.dueDate = localMidnightMs(*fields.dueDay);
    check.value = input;
    return check;
}

}  // namespace kestrava
