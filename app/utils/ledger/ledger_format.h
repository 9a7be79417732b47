#pragma once

#include "app/models/product.h"
#include "app/utils/money.h"

#include <QDate>
#include <QList>
#include <QMap>
#include <QString>

#include <cstdint>
#include <optional>

namespace kestrava {

// The currencies the ledger dialogs offer, in this order, whatever rates are stored.
inline const QStringList& ledgerCurrencies() {
    static const QStringList codes{QStringLiteral("USD"), QStringLiteral("ZAR"),
                                   QStringLiteral("ZiG")};
    return codes;
}

// "USD" -> 1.0, then every stored rate row (a stored USD row overrides the 1.0).
RatesMap ratesFromRows(const QList<ExchangeRate>& rows);

// When a ledger entry dated `picked` happened: now when picked is today, else noon that day.
std::int64_t entryTimestamp(const QDate& picked, std::int64_t nowMs);

// Local midnight at the start of `day`, in milliseconds since the epoch.
std::int64_t localMidnightMs(const QDate& day);
// The local calendar day of an instant.
QDate localDate(std::int64_t ms);

// The local date of an instant as 2025-03-07.
QString ledgerDate(std::int64_t ms);
// --- the entry dialog's checks, kept apart from the widgets ---

struct LedgerEntryOptions {
    bool askDueDate = false;
    bool askPaidNow = false;
    bool descriptionRequired = false;
    bool multilineDescription = false;
};

// What the entry dialog hands back on confirmation.
struct LedgerEntryInput {
    QString description;
    double amountUsd = 0.0;
    QString currency;
    double rate = 1.0;
    std::int64_t timestamp = 0;
    std::optional<std::int64_t> dueDate;
    double paidNowUsd = 0.0;
};

// The dialog's fields as typed and chosen.
struct LedgerEntryFields {
    QString description;
    QString amount;
    QString paidNow;
    QString currency = QStringLiteral("USD");
    QDate entryDate;
    std::optional<QDate> dueDay;
};

// One error text per field; empty when the field is fine.
struct LedgerEntryErrors {
    QString description;
    QString amount;
    QString paidNow;
    bool any() const { return !description.isEmpty() || !amount.isEmpty() || !paidNow.isEmpty(); }
};

struct LedgerEntryCheck {
    LedgerEntryErrors errors;
    std::optional<LedgerEntryInput> value;  // set only when there are no errors
};

// Runs every check at once, so that each field shows its own result.
LedgerEntryCheck checkLedgerEntry(const LedgerEntryFields& fields, const RatesMap& rates,
                                  const LedgerEntryOptions& options, std::int64_t nowMs);

}  // namespace kestrava
