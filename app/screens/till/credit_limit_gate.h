#pragma once

#include "app/models/ledger.h"

#include <cstdint>

class QWidget;

namespace kestrava {

// Before a credit sale is recorded: a sale that would take the customer over their credit
// limit is refused in words (balance, limit, sale), unless the administrator approves it with
// their PIN on the till. True when the sale may go ahead. A store error refuses (said on
// `parent`).
bool allowCreditSale(QWidget* parent, std::int64_t signedInUserId, const Customer& customer,
                     double saleUsd);

}  // namespace kestrava
