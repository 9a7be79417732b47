/*
 * Builds the receipt inputs for a stored return from its negative lines. It turns each line back
 * into a cart item priced at what it paid back, and it takes the total from the refund in the
 * paying currency. The store overload only gathers product and cashier names and then calls the
 * pure overload.
 */
#include "app/services/counter/return_receipt.h"

#include "app/db/database_helper.h"
#include "app/services/checkout_charge.h"
#include "app/services/checkout_service.h"

namespace kestrava {

ReceiptInputs returnReceiptInputs(const ReturnResult& result, const SaleRecord& original,
                                  const QMap<std::int64_t, QString>& productNames,
                                  const QString& cashierName) {
    ReceiptInputs in;
    in.returnOf = QDateTime::fromMSecsSinceEpoch(original.timestamp);
    in.reference = receiptReference(result.saleGroupId);
    in.currency = result.currency;
    in.cashierName = cashierName;
    // With no lines only the reference, currency, original time and cashier name are set, and
    // there are no items, rate or totals.
    if (result.lines.isEmpty()) return in;
    const SaleRecord& first = result.lines.first();
    in.cashierId = first.cashierId;
    in.saleTime = QDateTime::fromMSecsSinceEpoch(first.timestamp);
    // Cash and credit codes print as the method itself. Any other code is taken as a
    // kPaymentEcoCash payment, with the code itself shown as the detail.
    if (result.paymentCode == QLatin1String(kPaymentCash) ||
        result.paymentCode == QLatin1String(kPaymentCredit)) {
        in.paymentMethod = result.paymentCode;
    } else {
        in.paymentMethod = QString::fromLatin1(kPaymentEcoCash);
        in.paymentDetail = result.paymentCode;
    }
    for (const SaleRecord& line : result.lines) {
        CartItem item;
        item.product.id = line.productId;
        item.product.name = productNames.value(line.productId, QStringLiteral("Unknown product"));
        // Return rows store a negative qty, so it is flipped to the positive count that came back.
        item.qty = line.qty < 0 ? -line.qty : line.qty;
        // The row's dollars are negative, so the minus gives a positive unit price. For example,
        // -3.00 over 2 items is 1.50 each. The qty is never 0 here, because recordReturn writes
        // rows only for lines with something taken.
        item.product.retailPriceUsd = -line.totalUsdEquiv / static_cast<double>(item.qty);
        in.items << item;
    }
    const CheckoutCharge charge = soldCharge(result.lines);
    // The total is the refund exactly as recorded, not re-derived from the line prices.
    in.total = chargeAmount(result.refundCents);
    in.rate = first.rateAtSale;
    const ChargeCents usdCents = charge.usdCents();
    // The dollar total comes from the charge of the return lines, which is negative, so it is
    // negated. It is left out when the charge gives no cents.
    in.totalUsd = usdCents ? std::optional<double>(chargeAmount(-*usdCents)) : std::nullopt;
    return in;
}

ReceiptInputs returnReceiptInputs(DatabaseHelper& store, const ReturnResult& result,
                                  const SaleRecord& original) {
    QMap<std::int64_t, QString> names;
    // Products without an id cannot be looked up by a line, so they are skipped. Lines whose
    // product has no name fall back to "Unknown product".
    for (const Product& p : store.getProducts())
        if (p.id) names[*p.id] = p.name;
    QString cashier;
    // The cashier is the one on the first return line. All lines of a return carry the same
    // cashierId.
    if (!result.lines.isEmpty())
        if (const auto user = store.getUserById(result.lines.first().cashierId)) cashier = user->name;
    return returnReceiptInputs(result, original, names, cashier);
}

}  // namespace kestrava
