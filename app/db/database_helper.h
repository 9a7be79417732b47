#pragma once

#include "app/db/sqlite.h"
#include "app/models/app_user.h"
#include "app/models/ledger.h"
#include "app/models/product.h"
#include "app/models/sale_record.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace kestrava {

inline constexpr int kSchemaVersion = 9;
inline constexpr const char* kDatabaseFileName = "kestrava.db";

// The one store object of a process: owns the connection to kestrava.db and every store
// operation. The connection opens (creating, seeding or upgrading the file) on first use and
// stays open. Operations are synchronous and serialised by an internal lock, so they may be
// called from a worker thread; long work belongs off the UI thread.
// Database errors are raised as db::DbError; a missing row is an empty result.
class DatabaseHelper {
public:
    // The process-wide store. configureInstance() must name the file before first use.
    static DatabaseHelper& instance();
    static void configureInstance(const QString& path);

    explicit DatabaseHelper(QString path, std::function<std::int64_t()> clock = {});
    ~DatabaseHelper();
    DatabaseHelper(const DatabaseHelper&) = delete;
    DatabaseHelper& operator=(const DatabaseHelper&) = delete;

    const QString& path() const { return path_; }
    // Opens the file on first call and returns the cached connection. Throws on failure,
    // leaving the file as it was; the next call tries again.
    db::Connection& database();
    bool isOpen() const { return static_cast<bool>(conn_); }

    // Holds the store's lock and an open SQL transaction (a savepoint when nested) until
    // commit(); rolls back everything written under it if destroyed uncommitted.
    class Transaction {
    public:
        explicit Transaction(DatabaseHelper& store);
        ~Transaction();
        Transaction(const Transaction&) = delete;
        Transaction& operator=(const Transaction&) = delete;
        void commit();

    private:
        DatabaseHelper& store_;
        std::unique_lock<std::recursive_mutex> lock_;
        QByteArray name_;
        bool done_ = false;
    };
    Transaction transaction() { return Transaction(*this); }

    // --- users and PINs ---
    std::optional<AppUser> verifyPin(const QString& pin);
    std::optional<AppUser> verifyUserPin(std::int64_t userId, const QString& pin);
    QList<AppUser> getAllUsers();
    QList<AppUser> getAllCashiers();
    std::optional<AppUser> getUserById(std::int64_t id);
    std::optional<AppUser> createCashier(const QString& name, const QString& pin);
    bool isPinAvailable(const QString& pin, std::int64_t ignoreUserId);
    bool updatePinHash(std::int64_t userId, const QString& newPin);
    void setCashierActive(std::int64_t userId, bool active);
    void renameCashier(std::int64_t userId, const QString& name);

    // --- catalogue, rates, business settings ---
    QList<Product> getProducts();
    std::int64_t insertProduct(const Product& product);
    void updateProduct(const Product& product);
    void deleteProduct(std::int64_t id);
    std::optional<Product> getProductByBarcode(const QString& barcode);
    void decrementStock(std::int64_t productId, std::int64_t qty);
    QList<ExchangeRate> getRates();
    void setRate(const QString& currency, double rate);
    BusinessSettings getBusinessSettings();
    void saveBusinessSettings(const BusinessSettings& settings);

    // --- sales ---
    std::int64_t insertSale(const SaleRecord& record);
    QList<SaleRecord> getSales(std::optional<std::int64_t> cashierId = std::nullopt);
    QList<SaleRecord> getSalesBetween(std::int64_t fromMs, std::int64_t toMs);
    QList<SaleRecord> getUnsyncedSales();
    void markSalesSynced(const QStringList& saleUuids);
    void voidSale(const QString& saleUuid, const QString& reason);

    // --- customers and credit ---
    QList<CustomerSummary> getCustomerSummaries();
    double getTotalOwedToUs();
    std::optional<Customer> getCustomer(std::int64_t id);
    std::int64_t insertCustomer(const Customer& customer);
    void updateCustomer(const Customer& customer);
    bool deleteCustomerIfEmpty(std::int64_t id);
    QList<CreditEntry> getCreditEntries(std::int64_t customerId);
    std::int64_t insertCreditEntry(const CreditEntry& entry);
    void deleteCreditEntry(std::int64_t id);
    QList<CreditEntry> getCreditEntriesBetween(std::int64_t fromMs, std::int64_t toMs);

    // --- suppliers ---
    QList<SupplierSummary> getSupplierSummaries();
    double getTotalWeOwe();
    std::optional<Supplier> getSupplier(std::int64_t id);
    std::int64_t insertSupplier(const Supplier& supplier);
    void updateSupplier(const Supplier& supplier);
    bool deleteSupplierIfEmpty(std::int64_t id);
    QList<SupplierEntry> getSupplierEntries(std::int64_t supplierId);
    std::int64_t insertSupplierPurchase(const SupplierEntry& entry);
    struct SupplierPayment {
        Supplier supplier;
        double amountUsd = 0.0;
        QString currencyUsed;
        double rate = 1.0;
        QString description;
        std::int64_t timestamp = 0;
    };
    void insertSupplierPayment(const SupplierPayment& payment);
    void deleteSupplierEntry(const SupplierEntry& entry);

    // --- expenses ---
    QList<Expense> getExpenses();
    std::int64_t insertExpense(const Expense& expense);
    void deleteExpense(std::int64_t id);
    QList<Expense> getExpensesBetween(std::int64_t fromMs, std::int64_t toMs);

    // --- catalogue administration ---
    // The administrator's account (the one ADMIN row), or none.
    std::optional<AppUser> getAdminUser();
    // Sets the PIN only when no other account, active or deactivated, holds it; false and
    // nothing written otherwise.
    bool updatePinHashIfUnused(std::int64_t userId, const QString& newPin);
    // True when another active account holds the same PIN as this one.
    bool sharesPinWithActiveAccount(std::int64_t userId);
    // True when any sale row names the product.
    bool productHasSales(std::int64_t productId);

private:
    friend class Transaction;
    std::int64_t now() const;
    std::optional<AppUser> findUser(const char* sql, const std::function<void(db::Statement&)>& bind);

    QString path_;
    std::function<std::int64_t()> clock_;
    std::recursive_mutex mutex_;
    db::Connection conn_;
    int savepointDepth_ = 0;
};

// Lower-case hex SHA-256 of the PIN's UTF-8 bytes, as stored in users.pin_hash.
QString pinHash(const QString& pin);

}  // namespace kestrava
