// A receipt paid in rand or ZiG carries the rate and the US-dollar total in every form, and a
// reprint reads the checkout back as the till charged it, its lines in the order rung up.
#include "app/services/checkout_service.h"
#include "app/services/printing/escpos_writer.h"
#include "app/services/printing/print_service.h"
#include "app/services/printing/receipt_image_service.h"
#include "app/services/printing/receipt_reprint.h"
#include "core/escpos_reader.h"
#include "core/journal_fixture.h"
#include "core/report_pdf_support.h"

#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>

namespace kestrava {
namespace {

Product product(std::int64_t id, const QString& name, double price) {
    Product p;
    p.id = id;
    p.name = name;
    p.retailPriceUsd = price;
    p.qtyStock = 50;
    return p;
}

// $0.60 + $0.70 paid in rand at 18.35, cash: charged ZAR 23.86 (1.30 x 18.35 = 23.855).
ReceiptInputs randSale() {
    ReceiptInputs in;
    in.cashTendered = 30.0;
    in.cashierId = 2;
    in.cashierName = "Tariro";
    in.currency = "ZAR";
    in.items = {{product(1, "Sweets", 0.6), 1}, {product(2, "Gum", 0.7), 1}};
    const CheckoutCharge charge = cartCharge(in.items, 18.35);
    in.total = chargeAmount(charge.cents());
    in.rate = 18.35;
    in.totalUsd = chargeAmount(charge.usdCents());
    in.paymentMethod = kPaymentCash;
    in.saleTime = QDateTime(QDate(2026, 3, 10), QTime(9, 5));
    return in;
}

TEST(ReceiptRate, TheTextShowsTheRateAndTheDollarTotalUnderTheTotal) {
    const QString text = ReceiptService::buildReceipt(randSale());
    EXPECT_TRUE(text.contains("-\nTOTAL: ZAR 23.86\nRate: 1 USD = ZAR 18.35\nTotal in USD: $1.30\n"
                              "Payment: Cash\nCash received: ZAR 30.00\nChange due: ZAR 6.14\n"))
        << text.toStdString();

    // A sale in dollars has neither line.
    ReceiptInputs dollars = randSale();
    dollars.currency = "USD";
    dollars.rate = 1.0;
    const QString plain = ReceiptService::buildReceipt(dollars);
    EXPECT_FALSE(plain.contains("Rate:"));
    EXPECT_FALSE(plain.contains("Total in USD"));
}

class ThermalRate : public ::testing::TestWithParam<int> {};

TEST_P(ThermalRate, TheThermalReceiptPrintsTheRateAndTheDollarTotalInItsColumns) {
    const int columns = escpos::columnsFor(GetParam());
    const testing::PrintedJob job =
        testing::readEscPos(escpos::receiptJob({}, randSale(), GetParam()));
    const QStringList texts = job.texts();
    const qsizetype total = texts.indexOf(QRegularExpression("^TOTAL:.*ZAR 23\\.86$"));
    ASSERT_GE(total, 0) << texts.join('\n').toStdString();
    EXPECT_EQ(texts.value(total + 1), "Rate: 1 USD = ZAR 18.35");
    const QString usdLine = texts.value(total + 2);
    EXPECT_TRUE(usdLine.startsWith("Total in USD:")) << usdLine.toStdString();
    EXPECT_TRUE(usdLine.endsWith(" $1.30")) << usdLine.toStdString();
    EXPECT_EQ(usdLine.size(), columns);
    EXPECT_EQ(texts.value(total + 3), "Payment: Cash");
}

INSTANTIATE_TEST_SUITE_P(Paper, ThermalRate, ::testing::Values(58, 80));

TEST(ReceiptRate, ThePrintedPageShowsTheRateAndTheDollarTotal) {
    const QStringList lines =
        testing::PdfReader(printing::PrintService::buildReceiptPdf({}, randSale(), 80)).lines();
    const qsizetype total = lines.indexOf("TOTAL: ZAR 23.86");
    ASSERT_GE(total, 0) << lines.join('\n').toStdString();
    EXPECT_EQ(lines.mid(total + 1, 2),
              (QStringList{"Rate: 1 USD = ZAR 18.35", "Total in USD: $1.30"}));
}

TEST(ReceiptRate, ThePictureHasTwoMoreLinesThanTheSameSaleInDollars) {
    ReceiptInputs dollars = randSale();
    dollars.currency = "USD";
    QImage rand, plain;
    ASSERT_TRUE(rand.loadFromData(ReceiptImageService::buildReceiptImage({}, randSale()), "PNG"));
    ASSERT_TRUE(plain.loadFromData(ReceiptImageService::buildReceiptImage({}, dollars), "PNG"));
    // Two lines of 12 px type, each at least 12 px high with its space after.
    EXPECT_GE(rand.height() - plain.height(), 2 * 14);
}

class ReprintChargeTest : public testing::SalesStoreTest {};

// Rung up at the till and reprinted from the history: the same ZAR 23.86, the lines in the
// order they were rung up whatever order the history holds them in.
TEST_F(ReprintChargeTest, AReprintChargesWhatTheTillChargedWithTheLinesInTheirOrder) {
    CheckoutRequest req;
    req.items = {{product(milk_, "Milk \"2L\"", 0.6), 1}, {product(bread_, "Bread", 0.7), 1}};
    req.currency = "ZAR";
    req.rate = 18.35;
    req.paymentMethod = kPaymentCash;
    req.cashierId = 2;
    req.timestamp = 1'700'000'000'000;
    const CheckoutResult sold = CheckoutService(store()).record(req);
    EXPECT_EQ(sold.chargeCents, 2386);

    // The history's order: newest first.
    const QList<SaleRecord> listed = store().getSales(std::nullopt);
    ASSERT_EQ(listed.size(), 2);
    ASSERT_EQ(listed.first().productId, bread_);
    const ReceiptInputs in = reprintInputs(store(), listed, QDateTime::currentDateTime());
    EXPECT_EQ(centsMoney(in.total), "23.86");
    const QString text = ReceiptService::buildReceipt(in);
    EXPECT_TRUE(text.contains("Milk \"2L\"\n  1 x $0.60 = $0.60\nBread\n  1 x $0.70 = $0.70\n"))
        << text.toStdString();
    EXPECT_TRUE(text.contains("TOTAL: ZAR 23.86\nRate: 1 USD = ZAR 18.35\nTotal in USD: $1.30\n"))
        << text.toStdString();

    // One line voided: the reprint charges what remains, as the history card does.
    store().voidSale(*listed.first().saleUuid, "returned");
    const ReceiptInputs after =
        reprintInputs(store(), store().getSales(std::nullopt), QDateTime::currentDateTime());
    EXPECT_EQ(centsMoney(after.total), "11.01");
    EXPECT_EQ(centsMoney(*after.totalUsd), "0.60");
    EXPECT_EQ(after.voided, (QList<bool>{false, true}));
}

}  // namespace
}  // namespace kestrava
