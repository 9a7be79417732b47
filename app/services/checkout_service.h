#pragma once

#include "app/models/cart_item.h"
#include "app/services/checkout_charge.h"
#include "app/utils/money.h"

#include <QList>
#include <QMap>
#include <QString>

#include <cstdint>
#include <optional>

namespace kestrava {

class DatabaseHelper;

inline constexpr const char* kCurrencyUsd = "USD";
inline constexpr const char* kCurrencyZar = "ZAR";
inline constexpr const char* kCurrencyZig = "ZiG";

// The currencies in the order they are always listed.
QStringList currencyCodes();
// "R" for ZAR, "ZiG" for ZiG, "$" for anything else.
QString currencySymbol(const QString& currency);

// Sum of price x quantity over the lines, in cart order, unrounded.
double cartTotalUsd(const QList<CartItem>& items);
// What the cart is charged at `rate`: the lines' dollar amounts as they are stored (price x
// quantity), by the one charge rule (app/utils/money.h), so the receipts and reports that read
// the stored lines back arrive at the same cents.
CheckoutCharge cartCharge(const QList<CartItem>& items, double rate);
// The rate a sale in `currency` is made at: 1 for US dollars and for a currency with no entry.
double rateFor(const QString& currency, const QMap<QString, double>& rates);
// `usd` in `currency` at the rate of rateFor().
double convertFromUsd(double usd, const QString& currency, const QMap<QString, double>& rates);
// "Bread x2, Milk 1L x1": the description of a credit sale's entry.
QString creditDescription(const QList<CartItem>& items);

// The short reference of a checkout, printed on its receipts and shown in the history: the
// first eight hex digits of its group id (of the line's uuid for a line without one), upper
// case, as "1A2B-3C4D". Checkouts of one shop rarely share one; a search lists all that do.
QString receiptReference(const QString& groupId);
// The eight hex digits (lower case) a typed reference searches for, with or without its dash
// and in either case; none when it is not a reference.
std::optional<QString> referenceKey(const QString& typed);

// Everything one checkout writes.
struct CheckoutRequest {
    QList<CartItem> items;
    QString currency = kCurrencyUsd;
    double rate = 1.0;
    QString paymentMethod;  // "CASH", "ECOCASH" or "CREDIT"
    QString ecocashCode;    // the approval code of an EcoCash sale
    std::int64_t cashierId = 0;
    std::int64_t timestamp = 0;
    QString saleGroupId;  // a new one is made when empty
    // Credit sales only.
    std::optional<std::int64_t> customerId;
    std::optional<std::int64_t> dueDate;
};

struct CheckoutResult {
    QString saleGroupId;
    ChargeCents chargeCents;  // what the checkout was charged, in its currency
    QList<std::int64_t> saleRowIds;
    std::optional<std::int64_t> creditEntryId;
};

// Records a checkout: one sale row per cart line (in cart order, so the chain follows the
// cart), the stock decrements and, for a credit sale, the customer's "SALE" entry. All of it
// is one transaction: on any failure nothing is stored and the error is raised to the caller.
class CheckoutService {
public:
    explicit CheckoutService(DatabaseHelper& store) : store_(store) {}

    // Throws std::invalid_argument for a request that cannot be a sale (no lines, a line with
    // no product id or a quantity below 1, an unknown method, credit without a customer) and
    // db::DbError for store failures.
    CheckoutResult record(const CheckoutRequest& request);

    // A random version-4 UUID in its 36-character form.
    static QString newSaleGroupId();
    // What a sale row keeps in ecocash_code for this payment.
    static QString paymentCode(const QString& paymentMethod, const QString& ecocashCode);

private:
    DatabaseHelper& store_;
};

}  // namespace kestrava
