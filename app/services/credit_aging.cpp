/*
 * Works out a credit customer's standing: the balance, the last activity, and the earliest due
 * date on a debt that payments have not yet cleared. All payments are pooled and spent on debts
 * oldest first, ordered by time and then id. Rounding helpers judge amounts by their cents.
 */
#include "app/services/credit_aging.h"

#include <algorithm>
#include <cmath>

namespace kestrava {

std::optional<std::int64_t> oldestUnpaidDue(std::vector<CreditMovement> movements) {
    // Every movement that is not a debt, whatever its type, adds its amount to the pool.
    double paid = 0.0;
    std::vector<CreditMovement> debts;
    debts.reserve(movements.size());
    for (CreditMovement& m : movements) {
        if (m.isDebt)
            debts.push_back(m);
        else
            paid += m.amountUsd;
    }
    std::sort(debts.begin(), debts.end(), [](const CreditMovement& a, const CreditMovement& b) {
        return a.timestamp != b.timestamp ? a.timestamp < b.timestamp : a.id < b.id;
    });
    std::optional<std::int64_t> oldest;
    for (const CreditMovement& debt : debts) {
        // For example, with debts of 10 (due D1) and 15 (due D2) and 12 paid, the first is cleared
        // and 2 remains. The second then has 13 left, so D2 is the result.
        const double covered = std::min(paid, debt.amountUsd);
        paid -= std::max(covered, 0.0);
        const double left = debt.amountUsd - covered;
        // A debt without a due date never gives the result, however much of it is unpaid.
        if (left > kOwingThreshold && debt.dueDate && (!oldest || *debt.dueDate < *oldest))
            oldest = debt.dueDate;
    }
    return oldest;
}

CreditMovement creditMovement(const CreditEntry& e) {
    // Only SALE entries are debts, and a missing id sorts as 0.
    return CreditMovement{e.timestamp, e.id.value_or(0), e.type == QLatin1String(kEntrySale),
                          e.amountUsd, e.dueDate};
}

std::optional<std::int64_t> oldestUnpaidDue(const QList<CreditEntry>& entries) {
    std::vector<CreditMovement> movements;
    movements.reserve(entries.size());
    for (const CreditEntry& e : entries) movements.push_back(creditMovement(e));
    return oldestUnpaidDue(std::move(movements));
}

CustomerSummary summariseCustomer(const Customer& customer, const QList<CreditEntry>& entries) {
    CustomerSummary summary{customer, 0.0, std::nullopt, std::nullopt};
    for (const CreditEntry& e : entries) {
        summary.balance += e.signedUsd();
        if (!summary.lastActivity || e.timestamp > *summary.lastActivity)
            summary.lastActivity = e.timestamp;
    }
    summary.oldestDue = oldestUnpaidDue(entries);
    return summary;
}

double roundCents(double amount) {
    // The nudge keeps amounts such as 1.005, stored as 1.00499999..., rounding as written.
    const double scaled = amount * 100.0;
    const double rounded = std::round(scaled + (scaled >= 0 ? 1e-7 : -1e-7)) / 100.0;
    // The test turns -0.0 into 0.0.
    return rounded == 0.0 ? 0.0 : rounded;
}

int centsSign(double amount) {
    const double cents = roundCents(amount);
    // The sign is taken after rounding, so 0.004 counts as 0 and -0.006 as -1.
    return cents > 0 ? 1 : cents < 0 ? -1 : 0;
}

}  // namespace kestrava
