#include "app/services/printing/receipt_reprint.h"

#include "app/db/database_helper.h"
#include "app/db/sqlite.h"
#include "app/services/checkout_charge.h"
#include "app/services/checkout_service.h"

namespace kestrava {

ReceiptInputs reprintInputs(const QList<SaleRecord>& rows,
                            const QMap<std::int64_t, QString>& productNames,
                            const QString& cashierName, const QString& creditCustomer,
                            const QDateTime& reprintedAt) {
    ReceiptInputs in;
    in.reprintedAt = reprintedAt;
    if (rows.isEmpty()) return in;
    const SaleRecord& first = rows.first();
    in.cashierId = first.cashierId;
    in.cashierName = cashierName;
    in.currency = first.currencyUsed;
    in.saleTime = QDateTime::fromMSecsSinceEpoch(first.timestamp);
    in.reference = receiptReference(first.saleGroupId && !first.saleGroupId->isEmpty()
                                        ? *first.saleGroupId
                                        : first.saleUuid.value_or(QString()));
    if (first.ecocashCode == QLatin1String(kPaymentCash)) {
        in.paymentMethod = QString::fromLatin1(kPaymentCash);
    } else if (first.ecocashCode == QLatin1String(kPaymentCredit)) {
        in.paymentMethod = QString::fromLatin1(kPaymentCredit);
        in.paymentDetail = creditCustomer;
    } else {
        in.paymentMethod = QString::fromLatin1(kPaymentEcoCash);
        in.paymentDetail = first.ecocashCode;
    }
    for (const SaleRecord& r : rows) {
        CartItem item;
        item.product.id = r.productId;
        item.product.name = productNames.value(r.productId, QStringLiteral("Unknown product"));
        // The price it was sold at, whatever the catalogue says today.
        item.product.retailPriceUsd =
            r.qty != 0 ? r.totalUsdEquiv / static_cast<double>(r.qty) : r.totalUsdEquiv;
        item.qty = r.qty;
        in.items << item;
        in.voided << r.voided;
    }
    // What the checkout is charged now, as the till charged it.
    const CheckoutCharge charge = remainingCharge(rows);
    in.total = chargeAmount(charge.cents());
    in.rate = first.rateAtSale;
    in.totalUsd = chargeAmount(charge.usdCents());
    return in;
}

ReceiptInputs reprintInputs(DatabaseHelper& store, const QList<SaleRecord>& rows,
                            const QDateTime& reprintedAt) {
    DatabaseHelper::ReadSnapshot snapshot(store);
    // Every line of the checkout, in the order the till added them, however the caller holds
    // them (the history lists them newest first, and may hold only some).
    const QList<SaleRecord> lines =
        rows.isEmpty() ? rows : checkoutLines(snapshot.connection(), rows.first());
    QMap<std::int64_t, QString> products;
    for (const Product& p : store.getProducts())
        if (p.id) products[*p.id] = p.name;
    QString cashier;
    QString customer;
    if (!lines.isEmpty()) {
        for (const AppUser& u : store.getAllUsers())
            if (u.id == lines.first().cashierId) cashier = u.name;
        if (lines.first().ecocashCode == QLatin1String(kPaymentCredit) &&
            lines.first().saleGroupId) {
            const QString group = *lines.first().saleGroupId;
            auto q = snapshot.connection().prepare(
                "SELECT c.name FROM credit_entries e JOIN customers c ON c.id = e.customer_id "
                "WHERE e.sale_group_id = ? AND e.type = 'SALE' ORDER BY e.id LIMIT 1");
            q.bind(1, group);
            if (q.step()) customer = q.text(0);
        }
    }
    ReceiptInputs in = reprintInputs(lines, products, cashier, customer, reprintedAt);
    if (!lines.isEmpty() && lines.first().qty < 0 && lines.first().saleUuid) {
        // A return reprints as it printed: what came back, the refund, the original's time.
        auto q = snapshot.connection().prepare(
            "SELECT s.timestamp FROM return_lines r JOIN sales s ON s.sale_uuid = r.original_uuid "
            "WHERE r.sale_uuid = ?");
        q.bind(1, *lines.first().saleUuid);
        // A return made on the other device has no link here: it reprints as its lines read.
        if (q.step()) {
            in.returnOf = QDateTime::fromMSecsSinceEpoch(q.int64(0));
            for (CartItem& item : in.items) item.qty = -item.qty;
            in.total = -in.total;
            if (in.totalUsd) in.totalUsd = -*in.totalUsd;
        }
    }
    return in;
}

}  // namespace kestrava
