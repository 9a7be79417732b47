/*
 * Declares the customer credit book, the supplier book and expenses, with the summaries derived
 * from them. Entries hold US dollar amounts together with the currency and rate they were taken
 * in. signedUsd turns an entry's type into the direction of its effect on a balance, and the
 * summaries compare balances with kOwingThreshold. Customers and suppliers share Party's members
 * and its map form.
 */
#pragma once

#include "app/models/record_map.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace kestrava {

// A balance counts as owing only above this many US dollars, and as overpaid below minus it.
inline constexpr double kOwingThreshold = 0.004;

// The entry types that signedUsd and the type fields compare against.
inline constexpr const char* kEntrySale = "SALE";
inline constexpr const char* kEntryPayment = "PAYMENT";
inline constexpr const char* kEntryVoid = "VOID";
inline constexpr const char* kEntryPurchase = "PURCHASE";

// The shape shared by customers and suppliers.
struct Party {
    std::optional<std::int64_t> id;
    QString name;
    QString phone;
    QString notes;
    std::int64_t createdAt = 0;

    RecordMap toMap() const {
        return {{"id", optionalToVariant(id)},
                {"name", name},
                {"phone", phone},
                {"notes", notes},
                {"created_at", int64Variant(createdAt)}};
    }
    bool operator==(const Party&) const = default;
};

// Distinct empty subtypes, so a customer cannot be passed where a supplier is expected.
struct Customer : Party {};
struct Supplier : Party {};

struct CreditEntry {
    std::optional<std::int64_t> id;
    std::int64_t customerId = 0;
    QString type;  // "SALE", "PAYMENT" or "VOID"
    double amountUsd = 0.0;
    QString currencyUsed;
    // 1.0 is the rate for US dollars, which have no rate row.
    double rate = 1.0;
    QString description;
    std::optional<QString> saleGroupId;
    std::optional<std::int64_t> userId;
    std::optional<std::int64_t> dueDate;
    std::int64_t timestamp = 0;

    // A sale raises what the customer owes; payments and voids lower it.
    double signedUsd() const { return type == kEntrySale ? amountUsd : -amountUsd; }
    RecordMap toMap() const;
    bool operator==(const CreditEntry&) const = default;
};

struct SupplierEntry {
    std::optional<std::int64_t> id;
    std::int64_t supplierId = 0;
    QString type;  // "PURCHASE" or "PAYMENT"
    double amountUsd = 0.0;
    QString currencyUsed;
    double rate = 1.0;
    QString description;
    std::optional<std::int64_t> expenseId;
    std::int64_t timestamp = 0;

    // PURCHASE raises what is owed. Any other type, PAYMENT included, lowers it. For example, a
    // purchase of 50 followed by a payment of 20 sums to 30.
    double signedUsd() const { return type == kEntryPurchase ? amountUsd : -amountUsd; }
    RecordMap toMap() const;
    bool operator==(const SupplierEntry&) const = default;
};

struct Expense {
    std::optional<std::int64_t> id;
    QString description;
    std::optional<QString> category;
    QString currencyUsed;
    double rateAtEntry = 1.0;
    double amountUsdEquiv = 0.0;
    std::int64_t timestamp = 0;

    RecordMap toMap() const;
    bool operator==(const Expense&) const = default;
};

struct CustomerSummary {
    Customer customer;
    double balance = 0.0;
    std::optional<std::int64_t> lastActivity;
    std::optional<std::int64_t> oldestDue;

    // Only a balance strictly above 0.004 counts as owing. For example, 0.004 is not owing and
    // 0.005 is.
    bool isOwing() const { return balance > kOwingThreshold; }
    // Needs an owing balance and a due date earlier than nowMs. Without a due date the account is
    // never overdue.
    bool isOverdue(std::int64_t nowMs) const {
        return isOwing() && oldestDue && *oldestDue < nowMs;
    }
};

struct SupplierSummary {
    Supplier supplier;
    double owed = 0.0;
    std::optional<std::int64_t> lastPurchase;

    // The same threshold as customers: owed must be above 0.004.
    bool isOwing() const { return owed > kOwingThreshold; }
};

}  // namespace kestrava
