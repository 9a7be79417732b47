/*
 * Decides whether a credit sale would push a customer's balance past their limit and words the
 * refusal shown at the till. The check reads the balance and limit from the store, and the cents
 * comparison lives in isOverLimit, which both the check and other callers use.
 */
#include "app/services/counter/credit_limits.h"

#include "app/db/counter/credit_limits_store.h"
#include "app/utils/money.h"

namespace kestrava {

// With no limit the left side of && is false, so an unlimited customer is never over, whatever the
// balance.
bool isOverLimit(double balanceUsd, std::optional<double> limitUsd) {
    // Compared in whole cents, as both are shown: a balance that reads as the limit is not over.
    return limitUsd && toCents(balanceUsd) > toCents(*limitUsd);
}

bool CreditLimitCheck::over() const { return isOverLimit(balanceAfterUsd(), limitUsd); }

// Nothing is decided here: the caller asks over() on the result, which adds the sale to the stored
// balance.
CreditLimitCheck checkCreditSale(DatabaseHelper& store, std::int64_t customerId, double saleUsd) {
    CreditLimitCheck check;
    check.balanceUsd = credit_limits::balanceOf(store, customerId);
    check.limitUsd = credit_limits::limitOf(store, customerId);
    check.saleUsd = saleUsd;
    return check;
}

QString creditLimitRefusal(const QString& customerName, const CreditLimitCheck& check) {
    // over() is false without a limit, so the value_or(0.0) only fills the placeholder when this
    // is called for a customer who has none.
    return QStringLiteral("Over the credit limit. %1 owes %2 and the limit is %3; this sale of %4 "
                          "would take the balance to %5.")
        .arg(customerName, usd(check.balanceUsd), usd(check.limitUsd.value_or(0.0)),
             usd(check.saleUsd), usd(check.balanceAfterUsd()));
}

}  // namespace kestrava
