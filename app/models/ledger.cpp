/*
 * Builds the map forms of customer credit entries, supplier entries and expenses. Optional members
 * become invalid QVariants, written as NULL, through optionalToVariant, and 64-bit integers go
 * through int64Variant so they are held as qint64.
 */
#include "app/models/ledger.h"

namespace kestrava {

RecordMap CreditEntry::toMap() const {
    // customer_id and timestamp always carry a value. sale_group_id, user_id and due_date are NULL
    // when absent.
    return {{"id", optionalToVariant(id)},
            {"customer_id", int64Variant(customerId)},
            {"type", type},
            {"amount_usd", amountUsd},
            {"currency_used", currencyUsed},
            {"rate", rate},
            {"description", description},
            {"sale_group_id", optionalToVariant(saleGroupId)},
            {"user_id", optionalToVariant(userId)},
            {"due_date", optionalToVariant(dueDate)},
            {"timestamp", int64Variant(timestamp)}};
}

RecordMap SupplierEntry::toMap() const {
    // expense_id is NULL for entries not tied to an expense.
    return {{"id", optionalToVariant(id)},
            {"supplier_id", int64Variant(supplierId)},
            {"type", type},
            {"amount_usd", amountUsd},
            {"currency_used", currencyUsed},
            {"rate", rate},
            {"description", description},
            {"expense_id", optionalToVariant(expenseId)},
            {"timestamp", int64Variant(timestamp)}};
}

RecordMap Expense::toMap() const {
    // category is NULL when absent, and the amount is given in its US dollar equivalent alongside
    // the rate used.
    return {{"id", optionalToVariant(id)},
            {"description", description},
            {"category", optionalToVariant(category)},
            {"currency_used", currencyUsed},
            {"rate_at_entry", rateAtEntry},
            {"amount_usd_equiv", amountUsdEquiv},
            {"timestamp", int64Variant(timestamp)}};
}

}  // namespace kestrava
