#pragma once

#include "app/db/sqlite.h"
#include "app/models/app_user.h"
#include "app/models/drawer_count.h"
#include "app/models/ledger.h"
#include "app/models/product.h"
#include "app/models/report_totals.h"
#include "app/models/sale_record.h"
#include "app/utils/money.h"

#include <QList>
#include <QMap>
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

// Who voided a sale line and when, as the void journal records it.
struct VoidBy {
    QString name;        // the name recorded at the time: the signed-in user's, or who else did it
    QString approvedBy;  // empty until voids are approved
    // When the void took effect (voided_at); the store's clock when none. The journal's own
    // recorded_at is always the store's clock.
    std::optional<std::int64_t> at;
};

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

    // Runs SQLite's quick check over the whole file on a connection of its own. Returns what is
    // wrong, as a message naming the file, or nothing when the file is sound. Takes about a
    // second per million sale lines; run it off the UI thread.
    std::optional<QString> checkIntegrity();

    // Holds the store's lock and an open SQL transaction until commit(); rolls back everything
    // written under it if destroyed uncommitted. The outermost level begins IMMEDIATE (it
    // waits up to 5 s for another program's write to finish); nested levels are savepoints.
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
        bool outer_ = false;
        bool done_ = false;
    };
    Transaction transaction() { return Transaction(*this); }

    // Holds the store's lock and one read transaction, so every statement run under it (store
    // operations included) sees the database as it was when the guard was made, whatever
    // another program commits meanwhile: a report's figures then agree with each other. Inside
    // an open transaction or snapshot it only holds the lock and reads what that one sees.
    // Read only: a write transaction cannot start inside it.
    class ReadSnapshot {
    public:
        explicit ReadSnapshot(DatabaseHelper& store);
        ~ReadSnapshot();
        ReadSnapshot(const ReadSnapshot&) = delete;
        ReadSnapshot& operator=(const ReadSnapshot&) = delete;
        // The store's connection, for statements of a caller's own.
        db::Connection& connection() const { return store_.conn_; }

    private:
        DatabaseHelper& store_;
        std::unique_lock<std::recursive_mutex> lock_;
        bool outer_ = false;
    };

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
    // The administrator's account (the one ADMIN row), or none.
    std::optional<AppUser> getAdminUser();
    // True when an account other than `ignoreUserId` (none: every account), active or
    // deactivated, holds this PIN.
    bool isPinHeldByAnotherAccount(const QString& pin, std::optional<std::int64_t> ignoreUserId);
    // True when another active account holds the same PIN as this one.
    bool sharesPinWithActiveAccount(std::int64_t userId);

    // --- catalogue, rates, business settings ---
    QList<Product> getProducts();
    std::int64_t insertProduct(const Product& product);
    void updateProduct(const Product& product);
    void deleteProduct(std::int64_t id);
    std::optional<Product> getProductByBarcode(const QString& barcode);
    void decrementStock(std::int64_t productId, std::int64_t qty);
    // True when any sale row names the product.
    bool productHasSales(std::int64_t productId);
    QList<ExchangeRate> getRates();
    // "USD" -> 1.0, then every stored rate row.
    RatesMap ratesMap();
    void setRate(const QString& currency, double rate);
    BusinessSettings getBusinessSettings();
    void saveBusinessSettings(const BusinessSettings& settings);

    // --- sales ---
    // Stores the line on the hash chain. A line that arrives voided (a sync import) gets its
    // void journal event, by "import", in the same transaction.
    std::int64_t insertSale(const SaleRecord& record);
    QList<SaleRecord> getSales(std::optional<std::int64_t> cashierId = std::nullopt);
    QList<SaleRecord> getSalesBetween(std::int64_t fromMs, std::int64_t toMs);
    // The voided lines among those, in the same order.
    QList<SaleRecord> getVoidedSalesBetween(std::int64_t fromMs, std::int64_t toMs);
    QList<SaleRecord> getUnsyncedSales();
    void markSalesSynced(const QStringList& saleUuids);
    // Marks the line voided, puts its stock back, books a credit sale's reversal and records the
    // void in the void journal, all in one transaction; an unknown or voided line is left alone.
    void voidSale(const QString& saleUuid, const QString& reason, const VoidBy& by = {});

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
    // Any entry of a supplier's account: a purchase, or a payment (see insertSupplierPayment,
    // which also writes the payment's expense).
    std::int64_t insertSupplierEntry(const SupplierEntry& entry);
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

    // --- ledger screens ---
    // The purchase and, when given, its paid-now payment (with the payment's expense) in one
    // transaction: a failure leaves none of them. Returns the purchase's id.
    std::int64_t insertSupplierPurchaseWithPayment(const SupplierEntry& purchase,
                                                   const std::optional<SupplierPayment>& paidNow);
    // Expense id -> supplier name for the expenses among getExpenses() that a supplier payment
    // wrote; those go away with the payment, not on their own.
    QMap<std::int64_t, QString> getSupplierPaymentExpenses();

    // --- reports ---
    // Sums over rows with fromMs <= timestamp < toMs, computed in the database.
    SalesTotals getSalesTotalsBetween(std::int64_t fromMs, std::int64_t toMs);
    ExpenseTotals getExpenseTotalsBetween(std::int64_t fromMs, std::int64_t toMs);
    CreditTotals getCreditTotalsBetween(std::int64_t fromMs, std::int64_t toMs);
    // Completed lines per cashier, cashiers in the order of their first line.
    QList<CashierTotal> getCashierTotalsBetween(std::int64_t fromMs, std::int64_t toMs);
    // Completed lines per product and their revenue per local calendar day, in one pass.
    SalesBreakdown getSalesBreakdownBetween(std::int64_t fromMs, std::int64_t toMs);
    StockTotals getStockTotals();

    // --- the drawer's float and count (drawer_counts, this device only) ---
    // One drawer's declaration; both figures empty when nothing was declared. cashierId is the
    // cashier's users.id, or kWholeDayDrawer for the cash-up of everyone's day.
    DrawerCount getDrawerCount(const QDate& day, std::int64_t cashierId, const QString& currency);
    // Everything declared for a day: by cashier id, then USD, ZAR, ZiG.
    QList<DrawerCount> getDrawerCountsOfDay(const QDate& day);
    // Set (whole cents, 0 or more) or clear (none) one figure; the other one stays. A count
    // records when it was given. Throws std::invalid_argument for an invalid day, a currency
    // other than USD, ZAR or ZiG, or a negative amount.
    void setDrawerFloat(const QDate& day, std::int64_t cashierId, const QString& currency,
                        std::optional<std::int64_t> cents);
    void setDrawerCounted(const QDate& day, std::int64_t cashierId, const QString& currency,
                          std::optional<std::int64_t> cents);

    // --- restoring in place ---
    // Runs `work` on the open connection with the store's lock held and no transaction open,
    // so no other store call touches the database meanwhile. For what must see or change the
    // file itself: a restore of a backup, its identity and versions. Reads for a report take a
    // ReadSnapshot instead.
    void withExclusiveConnection(const std::function<void(db::Connection&)>& work);
    // Closes the connection and runs `work` with the store's lock held, so that nothing in this
    // process reopens the file meanwhile; the next store call opens it again. For a restore
    // that replaces the file itself. Throws inside a transaction or snapshot.
    void whileClosed(const std::function<void()>& work);

private:
    friend class Transaction;
    friend class ReadSnapshot;
    std::int64_t now() const;
    std::optional<AppUser> findUser(const char* sql, const std::function<void(db::Statement&)>& bind);

    QString path_;
    std::function<std::int64_t()> clock_;
    std::recursive_mutex mutex_;
    db::Connection conn_;
    int savepointDepth_ = 0;
    bool readSnapshotOpen_ = false;  // the open transaction is a ReadSnapshot's
};

// Lower-case hex SHA-256 of the PIN's UTF-8 bytes, as stored in users.pin_hash.
QString pinHash(const QString& pin);

}  // namespace kestrava
