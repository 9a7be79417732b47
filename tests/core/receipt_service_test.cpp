/*
 * Checks the text receipts that ReceiptService builds, its payment labels, header name and change
 * line, and the money and date formats they use. Each whole-receipt test goes through linesOf.
 * linesOf requires a final line break and drops the empty piece the split leaves after it, so list
 * index n is the receipt's printed line n.
 */
#include "app/models/sale_record.h"
#include "app/services/printing/print_service.h"
#include "app/services/printing/receipt_service.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QTime>

using namespace kestrava;

namespace {

// A catalogue product with fixed id and ample stock; only the name and the dollar price vary, as
// those are what a receipt line prints.
Product product(const QString& name, double price) {
    Product p;
    p.id = 1;
    p.name = name;
    p.retailPriceUsd = price;
    p.qtyStock = 50;
    return p;
}

// The seconds are there to show that the date line drops them.
const QDateTime kSaleTime(QDate(2025, 3, 7), QTime(9, 5, 42));

QStringList linesOf(const QString& receipt) {
    // Every line ends with a line break, the last one too.
    EXPECT_TRUE(receipt.endsWith('\n'));
    QStringList lines = receipt.split('\n');
    lines.removeLast();
    return lines;
}

}  // namespace

TEST(ReceiptService, CashSaleLineByLine) {
    const QString text =
        ReceiptService::buildReceipt(10.0, 3, "Tariro", "USD", "", {CartItem{product("Bread", 1.25), 2}},
                                     2.5, kPaymentCash, kSaleTime);
    // Every separator line on the receipt is 29 dashes.
    const QString sep(29, '-');
    // Received 10.00 against a 2.50 total gives the 7.50 change line; only a cash sale with an
    // amount received prints these two lines.
    EXPECT_EQ(linesOf(text),
              (QStringList{"KESTRAVA", "Sale Receipt", sep, "Date: 2025-03-07 09:05",
                           "Cashier: Tariro", sep, "Bread", "  2 x $1.25 = $2.50", sep,
                           "TOTAL: USD 2.50", "Payment: Cash", "Cash received: USD 10.00",
                           "Change due: USD 7.50", sep, "Thank you for shopping with us!"}));
}

// The total is passed in already converted, 213.9 ZiG, while each item line keeps its dollar
// price.
TEST(ReceiptService, ZigCreditSaleKeepsItemPricesInDollarsAndHasNoCashLines) {
    const QList<CartItem> items{{product("Rice 2kg", 3.10), 1}, {product("Milk 1L", 1.5), 3}};
    const QStringList lines = linesOf(ReceiptService::buildReceipt(
        std::nullopt, 2, "", "ZiG", "Corner Shop", items, 213.9, kPaymentCredit, kSaleTime));
    // An empty cashier name falls back to the cashier's id.
    EXPECT_EQ(lines.at(4), "Cashier: ID 2");
    EXPECT_EQ(lines.mid(6, 4),
              (QStringList{"Rice 2kg", "  1 x $3.10 = $3.10", "Milk 1L", "  3 x $1.50 = $4.50"}));
    EXPECT_EQ(lines.at(11), "TOTAL: ZiG 213.90");
    EXPECT_EQ(lines.at(12), "Payment: On credit (Corner Shop)");
    EXPECT_EQ(lines.at(13), QString(29, '-'));
    // Fifteen lines: two header lines, separator, date, cashier, separator, four item lines,
    // separator, total, payment, separator and the thank-you line.
    EXPECT_EQ(lines.size(), 15);
    EXPECT_FALSE(lines.join('\n').contains("Cash received"));
}

TEST(ReceiptService, EcoCashSaleWritesTheCodeAndNoCashLines) {
    const QStringList lines = linesOf(ReceiptService::buildReceipt(
        std::nullopt, 1, "Admin", "ZAR", "MP260813.AB12", {CartItem{product("Soap", 0.9), 1}},
        16.65, kPaymentEcoCash, kSaleTime));
    // One item takes two lines, so the total moves up to index 9.
    EXPECT_EQ(lines.at(9), "TOTAL: ZAR 16.65");
    EXPECT_EQ(lines.at(10), "Payment: EcoCash (MP260813.AB12)");
    EXPECT_EQ(lines.at(11), QString(29, '-'));
}

// An unknown method reads as cash and drops its detail; a credit sale with no customer name has no
// brackets.
TEST(ReceiptService, PaymentLabels) {
    struct Case {
        const char* method;
        const char* detail;
        const char* label;
    };
    const Case cases[] = {
        {"ECOCASH", "MP260813.AB12", "Payment: EcoCash (MP260813.AB12)"},
        {"CREDIT", "Corner Shop", "Payment: On credit (Corner Shop)"},
        {"CREDIT", "", "Payment: On credit"},
        {"CASH", "", "Payment: Cash"},
        {"SOMETHING", "x", "Payment: Cash"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReceiptService::paymentLabel(c.method, c.detail), c.label) << c.method;
}

TEST(ReceiptService, MoneyAndDateFormats) {
    EXPECT_EQ(centsMoney(12.5), "12.50");
    EXPECT_EQ(centsMoney(980), "980.00");
    EXPECT_EQ(centsMoney(1234567.891), "1234567.89");
    EXPECT_EQ(centsMoney(-3), "-3.00");
    // Exact change computed in floating point must not read as a debt.
    EXPECT_EQ(centsMoney(-0.0000001), "0.00");
    // Received equal to the total gives a change of 0.00, not a negative amount.
    EXPECT_EQ(ReceiptService::changeLine("ZAR", 103.6, 103.6), "Change due: ZAR 0.00");
    EXPECT_EQ(printing::PrintService::formatDate(QDateTime(QDate(2025, 12, 31), QTime(23, 59, 59))),
              "2025-12-31 23:59");
    EXPECT_EQ(printing::PrintService::formatDate(QDateTime(QDate(2025, 1, 2), QTime(0, 0))),
              "2025-01-02 00:00");
}

TEST(ReceiptService, HeaderNameIsUpperCasedOrTheAppName) {
    EXPECT_EQ(ReceiptService::headerName("Mai Chipo's Store"), "MAI CHIPO'S STORE");
    EXPECT_EQ(ReceiptService::headerName(""), "KESTRAVA");
    // A name of only spaces counts as empty and falls back to the app name.
    EXPECT_EQ(ReceiptService::headerName("   "), "KESTRAVA");
}
