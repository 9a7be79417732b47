#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace kestrava {

class DatabaseHelper;

// Where a credit sale would leave a customer against their limit.
struct CreditLimitCheck {
    double balanceUsd = 0.0;          // owed before the sale
    std::optional<double> limitUsd;   // none: no limit
    double saleUsd = 0.0;

    double balanceAfterUsd() const { return balanceUsd + saleUsd; }
    // The balance after the sale goes over the limit by a cent or more.
    bool over() const;
};

// A balance above the limit by a cent or more; never without a limit.
bool isOverLimit(double balanceUsd, std::optional<double> limitUsd);

CreditLimitCheck checkCreditSale(DatabaseHelper& store, std::int64_t customerId, double saleUsd);

// The refusal in words: "Over the credit limit. Ann owes $40.00 and her limit is $50.00; this
// sale of $15.00 would take the balance to $55.00."
QString creditLimitRefusal(const QString& customerName, const CreditLimitCheck& check);

}  // namespace kestrava
