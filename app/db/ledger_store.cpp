// The store's ledger operations: customers and their credit, suppliers and their accounts,
// and expenses. Part of DatabaseHelper; kept apart from the sales and catalogue code by area.
#include "app/db/database_helper.h"

#include "app/utils/ledger/credit_aging.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

namespace kestrava {

using db::Connection;
using db::Statement;

namespace {

// Reads id, name, phone, notes and created_at from five consecutive columns starting at first.
// Every customer and supplier query here selects them in that order at column 0, and
// getSupplierSummaries reads its own figures from column 5 on.
template <typename T>
T readParty(const Statement& s, int first = 0) {
    T party;
    party.id = s.int64(first);
    party.name = s.text(first + 1);
    party.phone = s.text(first + 2);  // NULL reads as ""
    party.notes = s.text(first + 3);
    party.createdAt = s.int64(first + 4);
    return party;
}

// Its order must match the indices readCreditEntry reads, 0 to 10. Both credit-entry lists select
// through it.
#define CREDIT_COLUMNS                                                                        \
    "id, customer_id, type, amount_usd, currency_used, rate, description, sale_group_id, " \
    "user_id, due_date, timestamp"

CreditEntry readCreditEntry(const Statement& s) {
    CreditEntry e;
    e.id = s.int64(0);
    e.customerId = s.int64(1);
    e.type = s.text(2);
    e.amountUsd = s.real(3);
    e.currencyUsed = s.text(4);
    e.rate = s.real(5);
    e.description = s.text(6);
    e.saleGroupId = s.optText(7);
    e.userId = s.optInt64(8);
    e.dueDate = s.optInt64(9);
    e.timestamp = s.int64(10);
    return e;
}

// Its order must match the positional fields readExpense fills, id first, which is also the field
// insertSupplierPayment leaves empty.
#define EXPENSE_COLUMNS \
    "id, description, category, currency_used, rate_at_entry, amount_usd_equiv, timestamp"

Expense readExpense(const Statement& s) {
    return Expense{s.int64(0),  s.text(1), s.optText(2), s.text(3),
                   s.real(4), s.real(5), s.int64(6)};
}


// Customers and suppliers share one shape; these run the statements of either table.
template <typename T>
std::optional<T> findParty(Connection& conn, const char* sql, std::int64_t id) {
    // Only the first row is read, since each caller's query selects by primary key. No row gives
    // nullopt.
    auto s = conn.cached(sql);
    s.bind(1, id);
    if (!s.step()) return std::nullopt;
    return readParty<T>(s);
}

std::int64_t insertParty(Connection& conn, const char* sql, const Party& p) {
    conn.cached(sql).bind(1, p.name).bind(2, p.phone).bind(3, p.notes).bind(4, p.createdAt).run();
    // This is read while the caller still holds mutex_, so it names the row just inserted by this
    // call.
    return conn.lastInsertRowId();
}

void updateParty(Connection& conn, const char* sql, const Party& p) {
    // Only name, phone and notes are written. created_at keeps the value stored at insert.
    conn.cached(sql).bind(1, p.name).bind(2, p.phone).bind(3, p.notes).bind(4, p.id.value_or(-1)).run();
}

// Deletes the row unless a ledger entry still names it.
bool deleteIfUnused(Connection& conn, const char* usedSql, const char* deleteSql, std::int64_t id) {
    {
        auto used = conn.cached(usedSql);
        used.bind(1, id);
        // One row is enough to prove the party is in use. It is then kept and false is returned.
        if (used.step()) return false;
    }
    // The check and the delete both run while the caller holds mutex_, so no other locked
    // DatabaseHelper call can add an entry between them.
    conn.cached(deleteSql).bind(1, id).run();
    return true;
}

}  // namespace

// --- customers and credit ---

QList<CustomerSummary> DatabaseHelper::getCustomerSummaries() {
    std::lock_guard lock(mutex_);
    auto& conn = database();
    // One sequential pass over the entries gives every balance and every customer's rows for
    // ageing; grouping through the customer index costs a table seek per row, several times
    // the scan. Rows of one customer come in stored order, as the index would give them, so the
    // sums are the same to the last bit.
    struct Account {
        // SALE amounts add and every other type subtracts. A SALE of 50 and a PAYMENT of 20 leave
        // 30.
        double balance = 0.0;
        std::optional<std::int64_t> lastActivity;
        // Set once any SALE row carries a due date, and never cleared.
        bool hasDue = false;
        // The customer's rows in stored order. They are handed to oldestUnpaidDue only when
        // needed.
        std::vector<CreditMovement> movements;
    };
    // Keyed by customer_id. Entries whose customer_id matches no customer row are summed here but
    // never reach the result.
    std::unordered_map<std::int64_t, Account> accounts;
    {
        // type = 'SALE' comes back as 1 or 0, so one column tells debt from repayment.
        auto rows = conn.cached(
            "SELECT customer_id, type = 'SALE', amount_usd, due_date, timestamp, id "
            "FROM credit_entries");
        while (rows.step()) {
            // operator[] creates a zeroed Account the first time a customer_id is met.
            Account& account = accounts[rows.int64(0)];
            const bool isDebt = rows.int64(1) == 1;
            const double amount = rows.real(2);
            const std::optional<std::int64_t> due = rows.optInt64(3);
            const std::int64_t timestamp = rows.int64(4);
            account.balance += isDebt ? amount : -amount;
            // Keeps the latest timestamp. Rows are not read in time order, so each one is
            // compared.
            if (!account.lastActivity || timestamp > *account.lastActivity)
                account.lastActivity = timestamp;
            account.hasDue = account.hasDue || (isDebt && due);
            account.movements.push_back(
                CreditMovement{timestamp, rows.int64(5), isDebt, amount, due});
        }
    }
    QList<CustomerSummary> result;
    {
        auto s = conn.cached("SELECT id, name, phone, notes, created_at FROM customers");
        while (s.step()) {
            CustomerSummary summary{readParty<Customer>(s), 0.0, std::nullopt, std::nullopt};
            // A customer without an id looks up -1. A customer with no entries keeps balance 0 and
            // no dates.
            const auto found = accounts.find(summary.customer.id.value_or(-1));
            if (found != accounts.end()) {
                Account& account = found->second;
                summary.balance = account.balance;
                summary.lastActivity = account.lastActivity;
                // Only an owing customer with a dated debt has a pay-by date to work out.
                if (summary.isOwing() && account.hasDue)
                    summary.oldestDue = oldestUnpaidDue(std::move(account.movements));
            }
            result.append(std::move(summary));
        }
    }
    // Largest balance first, then by name as the database compares text (UTF-8 bytes).
    std::stable_sort(result.begin(), result.end(),
                     [](const CustomerSummary& a, const CustomerSummary& b) {
                         // Balances are compared as exact doubles, so 12.5 comes before 3. Only
                         // equal balances fall through to the name. With equal balances, "Zoe"
                         // sorts before "adam" because byte 0x5A is less than 0x61.
                         if (a.balance != b.balance) return a.balance > b.balance;
                         return a.customer.name.toUtf8() < b.customer.name.toUtf8();
                     });
    return result;
}

// Takes no lock itself: getCustomerSummaries does. Each call builds the whole summary list, ageing
// included, and sums only the balances of owing customers.
double DatabaseHelper::getTotalOwedToUs() {
    double total = 0.0;
    for (const auto& summary : getCustomerSummaries())
        if (summary.isOwing()) total += summary.balance;
    return total;
}

std::optional<Customer> DatabaseHelper::getCustomer(std::int64_t id) {
    std::lock_guard lock(mutex_);
    return findParty<Customer>(
        database(), "SELECT id, name, phone, notes, created_at FROM customers WHERE id = ?", id);
}

std::int64_t DatabaseHelper::insertCustomer(const Customer& c) {
    std::lock_guard lock(mutex_);
    return insertParty(
        database(), "INSERT INTO customers (name, phone, notes, created_at) VALUES (?, ?, ?, ?)", c);
}

void DatabaseHelper::updateCustomer(const Customer& c) {
    std::lock_guard lock(mutex_);
    updateParty(database(), "UPDATE customers SET name = ?, phone = ?, notes = ? WHERE id = ?", c);
}

// The customer is kept, and false returned, while any credit entry still names them.
bool DatabaseHelper::deleteCustomerIfEmpty(std::int64_t id) {
    std::lock_guard lock(mutex_);
    return deleteIfUnused(database(), "SELECT 1 FROM credit_entries WHERE customer_id = ? LIMIT 1",
                          "DELETE FROM customers WHERE id = ?", id);
}

QList<CreditEntry> DatabaseHelper::getCreditEntries(std::int64_t customerId) {
    std::lock_guard lock(mutex_);
    // Newest first. id orders entries that share a timestamp.
    auto s = database().cached("SELECT " CREDIT_COLUMNS
                               " FROM credit_entries WHERE customer_id = ? "
                               "ORDER BY timestamp DESC, id DESC");
    s.bind(1, customerId);
    QList<CreditEntry> result;
    while (s.step()) result.append(readCreditEntry(s));
    return result;
}

std::int64_t DatabaseHelper::insertCreditEntry(const CreditEntry& e) {
    std::lock_guard lock(mutex_);
    auto& conn = database();
    conn.cached("INSERT INTO credit_entries (customer_id, type, amount_usd, currency_used, rate, "
                "description, sale_group_id, user_id, due_date, timestamp) "
                "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
        .bind(1, e.customerId)
        .bind(2, e.type)
        .bind(3, e.amountUsd)
        .bind(4, e.currencyUsed)
        .bind(5, e.rate)
        .bind(6, e.description)
        .bind(7, e.saleGroupId)
        .bind(8, e.userId)
        .bind(9, e.dueDate)
        .bind(10, e.timestamp)
        .run();
    return conn.lastInsertRowId();
}

void DatabaseHelper::deleteCreditEntry(std::int64_t id) {
    std::lock_guard lock(mutex_);
    database().cached("DELETE FROM credit_entries WHERE id = ?").bind(1, id).run();
}

QList<CreditEntry> DatabaseHelper::getCreditEntriesBetween(std::int64_t fromMs, std::int64_t toMs) {
    std::lock_guard lock(mutex_);
    // The range is half-open. From 1000 to 2000 takes timestamp 1000 but not 2000. The rows come
    // oldest first.
    auto s = database().cached("SELECT " CREDIT_COLUMNS
                               " FROM credit_entries WHERE timestamp >= ? AND timestamp < ? "
                               "ORDER BY timestamp ASC, id ASC");
    s.bind(1, fromMs).bind(2, toMs);
    QList<CreditEntry> result;
    while (s.step()) result.append(readCreditEntry(s));
    return result;
}

// --- suppliers ---

QList<SupplierSummary> DatabaseHelper::getSupplierSummaries() {
    std::lock_guard lock(mutex_);
    // owed is purchases less every other entry type. COALESCE gives 0 to a supplier with no
    // entries. last_purchase stays NULL when there are no purchases. The sorting happens in SQL,
    // by owed descending and then by name.
    auto s = database().cached(
        "SELECT p.id, p.name, p.phone, p.notes, p.created_at, COALESCE(e.owed, 0) AS owed, "
        "e.last_purchase FROM suppliers p LEFT JOIN ("
        "  SELECT supplier_id, "
        "    SUM(CASE WHEN type = 'PURCHASE' THEN amount_usd ELSE -amount_usd END) AS owed, "
        "    MAX(CASE WHEN type = 'PURCHASE' THEN timestamp END) AS last_purchase "
        "  FROM supplier_entries GROUP BY supplier_id"
        ") e ON e.supplier_id = p.id ORDER BY owed DESC, p.name ASC");
    QList<SupplierSummary> result;
    while (s.step())
        result.append(SupplierSummary{readParty<Supplier>(s), s.real(5), s.optInt64(6)});
    return result;
}

// Like getTotalOwedToUs, it relies on getSupplierSummaries for the lock and adds only the
// suppliers that are owed.
double DatabaseHelper::getTotalWeOwe() {
    double total = 0.0;
    for (const auto& summary : getSupplierSummaries())
        if (summary.isOwing()) total += summary.owed;
    return total;
}

std::optional<Supplier> DatabaseHelper::getSupplier(std::int64_t id) {
    std::lock_guard lock(mutex_);
    return findParty<Supplier>(
        database(), "SELECT id, name, phone, notes, created_at FROM suppliers WHERE id = ?", id);
}

std::int64_t DatabaseHelper::insertSupplier(const Supplier& p) {
    std::lock_guard lock(mutex_);
    return insertParty(
        database(), "INSERT INTO suppliers (name, phone, notes, created_at) VALUES (?, ?, ?, ?)", p);
}

void DatabaseHelper::updateSupplier(const Supplier& p) {
    std::lock_guard lock(mutex_);
    updateParty(database(), "UPDATE suppliers SET name = ?, phone = ?, notes = ? WHERE id = ?", p);
}

bool DatabaseHelper::deleteSupplierIfEmpty(std::int64_t id) {
    std::lock_guard lock(mutex_);
    return deleteIfUnused(database(), "SELECT 1 FROM supplier_entries WHERE supplier_id = ? LIMIT 1",
                          "DELETE FROM suppliers WHERE id = ?", id);
}

QList<SupplierEntry> DatabaseHelper::getSupplierEntries(std::int64_t supplierId) {
    std::lock_guard lock(mutex_);
    // Newest first, with id breaking ties. The column order is the field order of SupplierEntry.
    auto s = database().cached(
        "SELECT id, supplier_id, type, amount_usd, currency_used, rate, description, expense_id, "
        "timestamp FROM supplier_entries WHERE supplier_id = ? ORDER BY timestamp DESC, id DESC");
    s.bind(1, supplierId);
    QList<SupplierEntry> result;
    while (s.step())
        result.append(SupplierEntry{s.int64(0), s.int64(1), s.text(2), s.real(3), s.text(4),
                                    s.real(5), s.text(6), s.optInt64(7), s.int64(8)});
    return result;
}

std::int64_t DatabaseHelper::insertSupplierEntry(const SupplierEntry& e) {
    std::lock_guard lock(mutex_);
    auto& conn = database();
    conn.cached("INSERT INTO supplier_entries (supplier_id, type, amount_usd, currency_used, rate, "
                "description, expense_id, timestamp) VALUES (?, ?, ?, ?, ?, ?, ?, ?)")
        .bind(1, e.supplierId)
        .bind(2, e.type)
        .bind(3, e.amountUsd)
        .bind(4, e.currencyUsed)
        .bind(5, e.rate)
        .bind(6, e.description)
        .bind(7, e.expenseId)
        .bind(8, e.timestamp)
        .run();
    return conn.lastInsertRowId();
}

void DatabaseHelper::insertSupplierPayment(const SupplierPayment& p) {
    // A payment is written twice: as an expense under "Stock / Goods", then as a payment entry
    // whose expense_id names that expense. deleteSupplierEntry follows that link to remove both.
    Transaction tx(*this);
    const std::int64_t expenseId = insertExpense(
        Expense{std::nullopt, QStringLiteral("Payment to ") + p.supplier.name,
                QStringLiteral("Stock / Goods"), p.currencyUsed, p.rate, p.amountUsd,
                p.timestamp});
    // A supplier without an id is stored under supplier_id -1.
    insertSupplierEntry(SupplierEntry{std::nullopt, p.supplier.id.value_or(-1), kEntryPayment,
                                         p.amountUsd, p.currencyUsed, p.rate, p.description,
                                         expenseId, p.timestamp});
    tx.commit();
}

void DatabaseHelper::deleteSupplierEntry(const SupplierEntry& entry) {
    Transaction tx(*this);
    // An entry that carries an expense_id, such as a payment, takes its expense with it inside the
    // same transaction.
    if (entry.expenseId) deleteExpense(*entry.expenseId);
    conn_.cached("DELETE FROM supplier_entries WHERE id = ?").bind(1, entry.id.value_or(-1)).run();
    tx.commit();
}

// --- expenses ---

QList<Expense> DatabaseHelper::getExpenses() {
    std::lock_guard lock(mutex_);
    // Only the 200 newest expenses are returned. getSupplierPaymentExpenses picks the same 200 by
    // the same ordering.
    auto s = database().cached("SELECT " EXPENSE_COLUMNS
                               " FROM expenses ORDER BY timestamp DESC, id DESC LIMIT 200");
    QList<Expense> result;
    while (s.step()) result.append(readExpense(s));
    return result;
}

std::int64_t DatabaseHelper::insertExpense(const Expense& e) {
    std::lock_guard lock(mutex_);
    auto& conn = database();
    conn.cached("INSERT INTO expenses (description, category, currency_used, rate_at_entry, "
                "amount_usd_equiv, timestamp) VALUES (?, ?, ?, ?, ?, ?)")
        .bind(1, e.description)
        .bind(2, e.category)
        .bind(3, e.currencyUsed)
        .bind(4, e.rateAtEntry)
        .bind(5, e.amountUsdEquiv)
        .bind(6, e.timestamp)
        .run();
    return conn.lastInsertRowId();
}

void DatabaseHelper::deleteExpense(std::int64_t id) {
    std::lock_guard lock(mutex_);
    database().cached("DELETE FROM expenses WHERE id = ?").bind(1, id).run();
}

QList<Expense> DatabaseHelper::getExpensesBetween(std::int64_t fromMs, std::int64_t toMs) {
    std::lock_guard lock(mutex_);
    auto s = database().cached("SELECT " EXPENSE_COLUMNS
                               " FROM expenses WHERE timestamp >= ? AND timestamp < ? "
                               "ORDER BY timestamp ASC, id ASC");
    s.bind(1, fromMs).bind(2, toMs);
    QList<Expense> result;
    while (s.step()) result.append(readExpense(s));
    return result;
}

// --- ledger screens ---

std::int64_t DatabaseHelper::insertSupplierPurchaseWithPayment(
    const SupplierEntry& purchase, const std::optional<SupplierPayment>& paidNow) {
    // A purchase that says it was paid for must never be stored without that payment.
    Transaction tx(*this);
    // The purchase is inserted first, and its id is returned even when a payment is added after
    // it.
    const std::int64_t id = insertSupplierEntry(purchase);
    // insertSupplierPayment opens its own Transaction inside this one. All rows are committed by
    // the outer commit.
    if (paidNow) insertSupplierPayment(*paidNow);
    tx.commit();
    return id;
}

QMap<std::int64_t, QString> DatabaseHelper::getSupplierPaymentExpenses() {
    std::lock_guard lock(mutex_);
    // Maps each expense id to the name of the supplier it paid, for the same 200 newest expenses
    // that getExpenses lists. Expenses not tied to a supplier entry are left out.
    auto s = database().cached(
        "SELECT e.expense_id, p.name FROM supplier_entries e JOIN suppliers p ON p.id = e.supplier_id "
        "WHERE e.expense_id IN (SELECT id FROM expenses ORDER BY timestamp DESC, id DESC LIMIT 200)");
    QMap<std::int64_t, QString> result;
    while (s.step()) result.insert(s.int64(0), s.text(1));
    return result;
}

}  // namespace kestrava
