/*
 * Works out a customer's credit standing from its ledger rows: the balance, the latest activity
 * and the pay-by date of the oldest debt still owing. Each entry is reduced to a CreditMovement,
 * every non-debt amount is pooled into one sum, and that pool is spent on the debts in order of
 * timestamp, then id. Because of this, the order in which rows arrive does not change the result.
 */
#include "app/utils/ledger/credit_aging.h"

#include <algorithm>
#include <cmath>

namespace kestrava {

std::optional<std::int64_t> oldestUnpaidDue(std::vector<CreditMovement> movements) {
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
        // Example: payments of 30 against debts of 20 (January) and 50 (April): January is covered
        // by 20 and the pool drops to 10; April is covered by 10, so 40 is left and April's date
        // is returned.
        const double covered = std::min(paid, debt.amountUsd);
        // A pool at zero or below is left as it is, so it never grows back by spending.
        paid -= std::max(covered, 0.0);
        const double left = debt.amountUsd - covered;
        if (left > kOwingThreshold && debt.dueDate && (!oldest || *debt.dueDate < *oldest))
            oldest = debt.dueDate;
    }
    return oldest;
}

// A missing id becomes 0. Only entries whose type equals kEntrySale count as debts.
CreditMovement creditMovement(const CreditEntry& e) {
    return CreditMovement{e.timestamp, e.id.value_or(0), e.type == QLatin1String(kEntrySale),
                          e.amountUsd, e.dueDate};
}

std::optional<std::int64_t> oldestUnpaidDue(const QList<CreditEntry>& entries) {
    std::vector<CreditMovement> movements;
    movements.reserve(entries.size());
    for (const CreditEntry& e : entries) movements.push_back(creditMovement(e));
    return oldestUnpaidDue(std::move(movements));
}

// For an empty list the balance is 0 and both dates are none.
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

}  // namespace kestrava
