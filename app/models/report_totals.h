#pragma once

#include <QDate>
#include <QList>
#include <QString>

#include <cstdint>

namespace kestrava {

// Sums over the sale lines of a span of time, worked out by the store so that a year of lines
// never has to be held in memory.
struct SalesTotals {
    std::int64_t completedCount = 0;  // lines not voided
    double completedTotal = 0.0;      // their total_usd_equiv
    std::int64_t voidedCount = 0;
    double voidedTotal = 0.0;
    std::int64_t creditCount = 0;  // lines not voided that were paid "CREDIT"
    double creditTotal = 0.0;
};

struct ExpenseTotals {
    std::int64_t count = 0;
    double total = 0.0;  // amount_usd_equiv
};

// The credit book's rows of a span of time.
struct CreditTotals {
    std::int64_t rowCount = 0;
    double payments = 0.0;  // "PAYMENT" rows: what customers paid on their accounts
};

// One cashier's completed lines.
struct CashierTotal {
    std::int64_t cashierId = 0;
    std::int64_t count = 0;
    double total = 0.0;
    bool operator==(const CashierTotal&) const = default;
};

// An amount in the currency it was taken in.
struct CurrencyAmount {
    QString currency;
    double amount = 0.0;
    bool operator==(const CurrencyAmount&) const = default;
};

// One product's completed lines.
struct ProductTotal {
    std::int64_t productId = 0;
    std::int64_t qty = 0;
    double revenue = 0.0;
    bool operator==(const ProductTotal&) const = default;
};

// The revenue of one local calendar day.
struct DayRevenue {
    QDate day;
    double revenue = 0.0;
    bool operator==(const DayRevenue&) const = default;
};

// Completed lines of a period by product and by local calendar day.
struct SalesBreakdown {
    QList<ProductTotal> products;  // in the order first sold
    QList<DayRevenue> days;        // days with sales only, ascending
};

// The stock on hand, valued: products without a cost price count 0 at cost; negative stock is
// summed as it is.
struct StockTotals {
    double atCost = 0.0;
    double atRetail = 0.0;
    std::int64_t totalUnits = 0;
};

}  // namespace kestrava
