#pragma once

#include "app/models/ledger.h"
#include "app/utils/money.h"

#include <QList>

#include <cstdint>
#include <optional>
#include <vector>

namespace kestrava {

// One row of a customer's credit account, reduced to what ageing needs.
struct CreditMovement {
    std::int64_t timestamp = 0;
    std::int64_t id = 0;
    bool isDebt = false;  // a "SALE"; payments and voids are not
    double amountUsd = 0.0;
    std::optional<std::int64_t> dueDate;
};

// The pay-by date of the oldest debt that is still unpaid, or none.
//
// Payments and voids pay debts off oldest first (by when the debt was taken, then by id), in
// whatever order they arrived; a debt counts as unpaid while more than the owing threshold of
// it is left. So a customer who cleared January's debt and took new credit due in April is due
// in April, not overdue since January. Debts without a pay-by date take their share of the
// payments but give no date. Every screen and the store decide "overdue" through this.
std::optional<std::int64_t> oldestUnpaidDue(std::vector<CreditMovement> movements);
std::optional<std::int64_t> oldestUnpaidDue(const QList<CreditEntry>& entries);

CreditMovement creditMovement(const CreditEntry& entry);

// A customer's summary worked out from its rows, with the same rules as the store's.
CustomerSummary summariseCustomer(const Customer& customer, const QList<CreditEntry>& entries);


}  // namespace kestrava
