/*
 * Builds a plain-text receipt as a list of lines joined by newlines, from a ReceiptInputs. Each
 * helper formats one labelled line: money goes through centsMoney, and dates go through
 * PrintService::formatDate. buildReceipt fixes the order of the receipt: app name and title,
 * reprint and return markers, date, cashier and reference, then the items with their voided marks.
 * After those come the total or refund, the rate and US-dollar total, the payment, the cash and
 * change, and the closing line. The positional overload packs its arguments into a ReceiptInputs
 * and leaves every later field empty.
 */
#include "app/services/printing/receipt_service.h"

#include "app/models/sale_record.h"
#include "app/services/printing/print_service.h"
#include "app/utils/money.h"

#include <QStringList>

namespace kestrava {

// Any method other than EcoCash or credit prints as cash, an empty one included. EcoCash always
// shows its detail in brackets, even when the detail is empty.
QString ReceiptService::paymentLabel(const QString& paymentMethod, const QString& paymentDetail) {
    if (paymentMethod == QLatin1String(kPaymentEcoCash))
        return QStringLiteral("Payment: EcoCash (%1)").arg(paymentDetail);
    if (paymentMethod == QLatin1String(kPaymentCredit)) {
        if (paymentDetail.isEmpty()) return QStringLiteral("Payment: On credit");
        return QStringLiteral("Payment: On credit (%1)").arg(paymentDetail);
    }
    return QStringLiteral("Payment: Cash");
}

QString ReceiptService::dateLine(const QDateTime& saleTime) {
    return QStringLiteral("Date: ") + printing::PrintService::formatDate(saleTime);
}

QString ReceiptService::cashierLine(std::int64_t cashierId, const QString& cashierName) {
    // Falls back to the stored id when no name is known, e.g. id 7 prints "Cashier: ID 7".
    if (cashierName.isEmpty()) return QStringLiteral("Cashier: ID %1").arg(cashierId);
    return QStringLiteral("Cashier: ") + cashierName;
}

// Unit price first, then itemAmount's line total, e.g. qty 3 gives "  3 x $" plus the price, " =
// ", and the total.
QString ReceiptService::itemAmountLine(const CartItem& item) {
    return QStringLiteral("  %1 x $%2 = ")
               .arg(item.qty)
               .arg(centsMoney(item.product.retailPriceUsd)) +
           itemAmount(item);
}

QString ReceiptService::itemAmount(const CartItem& item) {
    return QStringLiteral("$") + centsMoney(item.lineTotalUsd());
}

QString ReceiptService::currencyAmount(const QString& currency, double amount) {
    return currency + QLatin1Char(' ') + centsMoney(amount);
}

QString ReceiptService::reprintLine(const QDateTime& reprintedAt) {
    return QStringLiteral("Reprinted: ") + printing::PrintService::formatDate(reprintedAt);
}

QString ReceiptService::totalLine(const QString& currency, double total) {
    return QStringLiteral("TOTAL: %1 %2").arg(currency, centsMoney(total));
}

QString ReceiptService::totalLine(const ReceiptInputs& in) {
    // A return prints REFUND in place of TOTAL, with in.total printed as it stands.
    if (in.returnOf) return QStringLiteral("REFUND: %1 %2").arg(in.currency, centsMoney(in.total));
    return totalLine(in.currency, in.total);
}

QString ReceiptService::referenceLine(const QString& reference) {
    return QStringLiteral("Ref: ") + reference;
}

QString ReceiptService::returnOfLine(const QDateTime& originalTime) {
    return QStringLiteral("Original sale: ") + printing::PrintService::formatDate(originalTime);
}

bool ReceiptInputs::showsRate() const {
    // The rate line is left out for US-dollar sales, where it would only restate one dollar.
    return rate.has_value() && currency != QLatin1String("USD");
}

QString ReceiptService::rateLine(const QString& currency, double rate) {
    return QStringLiteral("Rate: 1 USD = %1 %2").arg(currency, rateText(rate));
}

QString ReceiptService::usdTotalLine(double totalUsd) {
    return QStringLiteral("Total in USD: ") + usd(totalUsd);
}

QString ReceiptService::cashReceivedLine(const QString& currency, double cashTendered) {
    return QStringLiteral("Cash received: %1 %2").arg(currency, centsMoney(cashTendered));
}

// The change is worked out by cashChangeCents from the tendered amount and the total, in the
// sale's currency.
QString ReceiptService::changeLine(const QString& currency, double cashTendered, double total) {
    return QStringLiteral("Change due: %1 %2").arg(currency, centsText(cashChangeCents(cashTendered, total)));
}

QString ReceiptService::headerName(const QString& businessName) {
    const QString name = businessName.trimmed();
    // A blank or whitespace-only name falls back to the app name; any other name prints
    // upper-cased.
    return name.isEmpty() ? QString::fromLatin1(kAppName) : name.toUpper();
}

QString ReceiptService::buildReceipt(const ReceiptInputs& in) {
    QStringList lines;
    lines << QString::fromLatin1(kAppName) << QString::fromLatin1(kTitle);
    // The reprint and return markers sit above the first separator, so they head the receipt.
    if (in.reprintedAt) lines << QString::fromLatin1(kReprint) << reprintLine(*in.reprintedAt);
    if (in.returnOf) lines << QString::fromLatin1(kReturn) << returnOfLine(*in.returnOf);
    lines << QString::fromLatin1(kSeparator) << dateLine(in.saleTime)
          << cashierLine(in.cashierId, in.cashierName);
    if (!in.reference.isEmpty()) lines << referenceLine(in.reference);
    lines << QString::fromLatin1(kSeparator);
    for (qsizetype i = 0; i < in.items.size(); ++i) {
        lines << in.items.at(i).product.name << itemAmountLine(in.items.at(i));
        // A voided item still prints with its amount; the mark goes on the line after it.
        if (in.itemVoided(i)) lines << QString::fromLatin1(kVoidedMark);
    }
    lines << QString::fromLatin1(kSeparator) << totalLine(in);
    if (in.showsRate()) {
        lines << rateLine(in.currency, *in.rate);
        // The US-dollar total appears only alongside a shown rate.
        if (in.totalUsd) lines << usdTotalLine(*in.totalUsd);
    }
    lines << paymentLabel(in.paymentMethod, in.paymentDetail);
    // Cash and change lines need the tendered amount, which a reprint never has.
    if (in.cashTendered) {
        lines << cashReceivedLine(in.currency, *in.cashTendered)
              << changeLine(in.currency, *in.cashTendered, in.total);
    }
    lines << QString::fromLatin1(kSeparator) << QString::fromLatin1(kClosingLine);
    // The trailing newline ends the closing line like every other line.
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

QString ReceiptService::buildReceipt(std::optional<double> cashTendered, std::int64_t cashierId,
                                     const QString& cashierName, const QString& currency,
                                     const QString& paymentDetail, const QList<CartItem>& items,
                                     double total, const QString& paymentMethod,
                                     const QDateTime& saleTime) {
    // The fields after saleTime are value-initialised, so these receipts carry none of them.
    return buildReceipt(ReceiptInputs{cashTendered, cashierId, cashierName, currency,
                                      paymentDetail, items, total, paymentMethod, saleTime, {}, {}, {}, {},
                                      {}, {}});
}

}  // namespace kestrava
