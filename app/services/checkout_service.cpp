/*
 * Holds helpers for currencies, cart totals and receipt references, plus CheckoutService::record,
 * which writes one checkout. record validates the cart, the payment code and a credit sale's
 * customer before opening a transaction. It then inserts one sale row and one stock decrement per
 * cart line, adds a credit entry for a credit sale, commits, and reports the charge in cents. The
 * rows of one checkout share a group id and timestamp, and checkoutLines in checkout_charge uses
 * those two to find them again.
 */
#include "app/services/checkout_service.h"

#include "app/db/database_helper.h"
#include "app/models/sale_record.h"
#include "app/models/ledger.h"
#include "app/utils/money.h"

#include <QStringList>
#include <QUuid>

#include <stdexcept>

namespace kestrava {

QStringList currencyCodes() {
    return {QString::fromLatin1(kCurrencyUsd), QString::fromLatin1(kCurrencyZar),
            QString::fromLatin1(kCurrencyZig)};
}

QString currencySymbol(const QString& currency) {
    // Any code other than ZAR or ZiG, including an unknown one, gets "$".
    if (currency == QLatin1String(kCurrencyZar)) return QStringLiteral("R");
    if (currency == QLatin1String(kCurrencyZig)) return QStringLiteral("ZiG");
    return QStringLiteral("$");
}

double cartTotalUsd(const QList<CartItem>& items) {
    double total = 0.0;
    for (const CartItem& item : items) total += item.lineTotalUsd();
    return total;
}

CheckoutCharge cartCharge(const QList<CartItem>& items, double rate) {
    CheckoutCharge charge(rate);
    for (const CartItem& item : items) charge.add(item.lineTotalUsd());
    return charge;
}

double rateFor(const QString& currency, const QMap<QString, double>& rates) {
    if (currency == QLatin1String(kCurrencyUsd)) return 1.0;
    const auto it = rates.constFind(currency);
    // A missing rate falls back to 1, so the amount is treated as dollars.
    return it == rates.constEnd() ? 1.0 : it.value();
}

double convertFromUsd(double usd, const QString& currency, const QMap<QString, double>& rates) {
    if (currency == QLatin1String(kCurrencyUsd)) return usd;
    return usd * rateFor(currency, rates);
}

QString creditDescription(const QList<CartItem>& items) {
    QStringList parts;
    parts.reserve(items.size());
    for (const CartItem& item : items)
        parts << item.product.name + QStringLiteral(" x") + QString::number(item.qty);
    return parts.join(QStringLiteral(", "));
}

QString receiptReference(const QString& groupId) {
    QString hex;
    // Keeps the first eight hex digits in order and skips anything else, e.g. "1a2b3c4d-5e6f-..."
    // becomes "1A2B3C4D".
    for (QChar c : groupId) {
        if (hex.size() == 8) break;
        if (c.isDigit() || (c.toLower() >= QLatin1Char('a') && c.toLower() <= QLatin1Char('f')))
            hex += c.toUpper();
    }
    // With fewer than eight digits the digits found are returned without a dash.
    if (hex.size() < 8) return hex;
    return hex.left(4) + QLatin1Char('-') + hex.mid(4);
}

std::optional<QString> referenceKey(const QString& typed) {
    // Every dash is removed, not only the middle one, so "1a-2b-3c-4d" is accepted as well as
    // "1A2B-3C4D"; both give "1a2b3c4d".
    QString hex = typed.trimmed().toLower();
    hex.remove(QLatin1Char('-'));
    if (hex.size() != 8) return std::nullopt;
    for (QChar c : hex)
        if (!c.isDigit() && (c < QLatin1Char('a') || c > QLatin1Char('f'))) return std::nullopt;
    return hex;
}

QString CheckoutService::newSaleGroupId() {
    // QUuid::createUuid() is a random (version 4) UUID.
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

QString CheckoutService::paymentCode(const QString& paymentMethod, const QString& ecocashCode) {
    if (paymentMethod == QLatin1String(kPaymentCash)) return QString::fromLatin1(kPaymentCash);
    if (paymentMethod == QLatin1String(kPaymentCredit)) return QString::fromLatin1(kPaymentCredit);
    if (paymentMethod == QLatin1String(kPaymentEcoCash)) {
        // The code column is the only record of the method: an empty code, or one that reads
        // as another method, would turn the sale into something else.
        if (ecocashCode.isEmpty() || ecocashCode == QLatin1String(kPaymentCash) ||
            ecocashCode == QLatin1String(kPaymentCredit))
            throw std::invalid_argument("EcoCash sale without an approval code");
        // The approval code itself is stored as the payment code.
        return ecocashCode;
    }
    throw std::invalid_argument("unknown payment method");
}

CheckoutResult CheckoutService::record(const CheckoutRequest& request) {
    // All validation happens before the transaction opens, so a rejected request touches nothing.
    if (request.items.isEmpty()) throw std::invalid_argument("empty cart");
    for (const CartItem& item : request.items) {
        if (!item.product.id) throw std::invalid_argument("cart line without a product id");
        if (item.qty < 1) throw std::invalid_argument("cart line with a quantity below 1");
    }
    const QString code = paymentCode(request.paymentMethod, request.ecocashCode);
    const bool credit = request.paymentMethod == QLatin1String(kPaymentCredit);
    if (credit && !request.customerId) throw std::invalid_argument("credit sale without a customer");

    CheckoutResult result;
    // A caller-supplied group id is used as given; only an empty one gets a fresh UUID.
    result.saleGroupId =
        request.saleGroupId.isEmpty() ? newSaleGroupId() : request.saleGroupId;

    DatabaseHelper::Transaction tx(store_);
    for (const CartItem& item : request.items) {
        SaleRecord row;
        row.productId = *item.product.id;
        row.qty = item.qty;
        row.currencyUsed = request.currency;
        row.rateAtSale = request.rate;
        row.totalUsdEquiv = item.lineTotalUsd();
        row.ecocashCode = code;
        row.timestamp = request.timestamp;
        row.cashierId = request.cashierId;
        row.saleGroupId = result.saleGroupId;
        // Rows are inserted in cart order, and the stock decrement follows each row inside the
        // same transaction.
        result.saleRowIds << store_.insertSale(row);
        store_.decrementStock(*item.product.id, item.qty);
    }
    if (credit) {
        CreditEntry entry;
        entry.customerId = *request.customerId;
        entry.type = QString::fromLatin1(kEntrySale);
        // The credit entry holds the unrounded dollar sum of the cart, while chargeCents below is
        // the rounded charge in the sale's currency.
        entry.amountUsd = cartTotalUsd(request.items);
        entry.currencyUsed = request.currency;
        entry.rate = request.rate;
        entry.description = creditDescription(request.items);
        entry.saleGroupId = result.saleGroupId;
        entry.userId = request.cashierId;
        entry.dueDate = request.dueDate;
        entry.timestamp = request.timestamp;
        result.creditEntryId = store_.insertCreditEntry(entry);
    }
    // Commit is reached only after every insert has succeeded; an exception before it leaves the
    // transaction uncommitted.
    tx.commit();
    // Computed again from the cart rather than read back from the stored rows; cartCharge follows
    // the same rule the readers of the rows use.
    result.chargeCents = cartCharge(request.items, request.rate).cents();
    return result;
}

}  // namespace kestrava
