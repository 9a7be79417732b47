#pragma once

#include "app/models/cart_item.h"
#include "app/utils/money.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

namespace kestrava {

// What the checkout knows about a completed sale; every form of the receipt is built from it.
struct ReceiptInputs {
    std::optional<double> cashTendered;  // in the sale currency; cash sales only
    std::int64_t cashierId = 0;
    QString cashierName;
    QString currency;       // "USD", "ZAR" or "ZiG"
    QString paymentDetail;  // EcoCash code, credit customer's name, or "" for cash
    QList<CartItem> items;
    double total = 0.0;     // in the sale currency, unrounded
    QString paymentMethod;  // "CASH", "ECOCASH" or "CREDIT"
    QDateTime saleTime;
    // A reprint of a stored sale: when it was reprinted, and which items (parallel to `items`)
    // were voided since; `total` then counts only the items not voided.
    std::optional<QDateTime> reprintedAt;
    QList<bool> voided;
    // The rate the sale was made at and its total in US dollars (rounded by the same charge
    // rule as `total`): a receipt paid in another currency prints both.
    std::optional<double> rate;
    std::optional<double> totalUsd;
    // The checkout's short reference ("1A2B-3C4D"), printed under the cashier; empty: none.
    QString reference;
    // A return: the time of the sale it takes back. The receipt is marked "RETURN", its items
    // are what came back and `total` is what was paid back.
    std::optional<QDateTime> returnOf;

    bool isCashSale() const { return cashTendered.has_value(); }
    bool showsRate() const;
    bool itemVoided(qsizetype i) const { return i < voided.size() && voided.at(i); }
};

// The receipt's wording, shared by the text shown after a sale, the printed page and the picture.
class ReceiptService {
public:
    static QString buildReceipt(std::optional<double> cashTendered, std::int64_t cashierId,
                                const QString& cashierName, const QString& currency,
                                const QString& paymentDetail, const QList<CartItem>& items,
                                double total, const QString& paymentMethod,
                                const QDateTime& saleTime);
    static QString buildReceipt(const ReceiptInputs& in);

    static QString paymentLabel(const QString& paymentMethod, const QString& paymentDetail);

    // The single lines, as every form writes them.
    static QString dateLine(const QDateTime& saleTime);
    static QString cashierLine(std::int64_t cashierId, const QString& cashierName);
    static QString itemAmountLine(const CartItem& item);
    static QString itemAmount(const CartItem& item);  // "$2.50", the end of the amount line
    static QString currencyAmount(const QString& currency, double amount);  // "ZAR 103.60"
    static QString reprintLine(const QDateTime& reprintedAt);
    static QString totalLine(const QString& currency, double total);
    // The total line of these inputs: "REFUND: ..." on a return's receipt.
    static QString totalLine(const ReceiptInputs& in);
    static QString referenceLine(const QString& reference);   // "Ref: 1A2B-3C4D"
    static QString returnOfLine(const QDateTime& originalTime);  // "Original sale: ..."
    // "Rate: 1 USD = ZAR 18.45" and "Total in USD: $11.29", printed under the total of a sale
    // paid in another currency.
    static QString rateLine(const QString& currency, double rate);
    static QString usdTotalLine(double totalUsd);
    static QString cashReceivedLine(const QString& currency, double cashTendered);
    static QString changeLine(const QString& currency, double cashTendered, double total);
    // The business name as the header shows it: upper-cased, "KESTRAVA" when empty.
    static QString headerName(const QString& businessName);

    static constexpr const char* kAppName = "KESTRAVA";
    static constexpr const char* kTitle = "Sale Receipt";
    static constexpr const char* kSeparator = "-----------------------------";
    static constexpr const char* kClosingLine = "Thank you for shopping with us!";
    static constexpr const char* kReprint = "REPRINT";
    static constexpr const char* kReturn = "RETURN";
    static constexpr const char* kVoidedMark = "  VOIDED - not charged";
};

}  // namespace kestrava
