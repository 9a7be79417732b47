#pragma once

#include <QString>

#include <cstdint>
#include <functional>

namespace kestrava::db {

class Connection;

// Creates the tables and seed rows of a brand-new file (version 0).
void createSchema(Connection& conn, const QString& adminPinHash, const QString& cashierPinHash,
                  const std::function<std::int64_t()>& now);
// Brings a file of version 1 to 8 up to the current tables.
void upgradeSchema(Connection& conn, int oldVersion);
// The timestamp index the sales chain and listings read through; changes no row.
void ensureSalesTimestampIndex(Connection& conn);
bool hasSalesTimestampIndex(Connection& conn);
// Lookup indexes of the credit, supplier and expense tables; changes no row.
void ensureLedgerIndexes(Connection& conn);
bool hasLedgerIndexes(Connection& conn);

// The map text a version-1 sales row was hashed with when its table was rebuilt.
struct LegacySaleRow {
    std::int64_t productId;
    std::int64_t qty;
    QString currencyUsed;
    double rateAtSale;
    double totalUsdEquiv;
    QString ecocashCode;
    std::int64_t timestamp;
    std::int64_t cashierId;
    std::int64_t synced;
};
QByteArray legacySaleMapText(const LegacySaleRow& row);

// The nine members a sale line is hashed over, as compact JSON: the chain text.
QByteArray saleChainText(std::int64_t productId, std::int64_t qty, const QString& currency,
                         double rate, double total, const QString& code, std::int64_t timestamp,
                         std::int64_t cashierId, bool synced);

}  // namespace kestrava::db
