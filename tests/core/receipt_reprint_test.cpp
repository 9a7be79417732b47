// A stored checkout's receipt, rebuilt for a reprint.
#include "journal_fixture.h"

#include <algorithm>

#include "app/services/checkout_service.h"
#include "app/services/printing/print_service.h"
#include "app/services/printing/receipt_reprint.h"

namespace kestrava {
namespace {

// Fixture that records one fixed checkout through CheckoutService and returns the stored lines,
// for the tests to rebuild a receipt from as a reprint would.
class ReprintTest : public testing::SalesStoreTest {
  protected:
    // Sells two of the first catalogue product and one of the second at a fixed time by cashier 2,
    // then reads the stored sales back and reverses the order getSales gave.
    QList<SaleRecord> checkout(const QString& method, const QString& currency, double rate,
                               std::optional<std::int64_t> customer = std::nullopt) {
        Product bread = store().getProducts().at(0);
        Product milk = store().getProducts().at(1);
        CheckoutRequest req;
        req.items = {{bread, 2}, {milk, 1}};
        req.currency = currency;
        req.rate = rate;
        req.paymentMethod = method;
        // Only an EcoCash checkout carries a code; every other method sends an empty one, and that
        // is what reprintInputs later finds as the payment detail.
        req.ecocashCode = method == kPaymentEcoCash ? "MP260813.AB12" : "";
        req.cashierId = 2;
        req.timestamp = 1'700'000'000'000;
        req.customerId = customer;
        CheckoutService(store()).record(req);
        QList<SaleRecord> rows = store().getSales(std::nullopt);
        std::reverse(rows.begin(), rows.end());
        return rows;
    }
    // A reprint moment after the sale's timestamp; the receipt header prints this time, not the
    // time of sale.
    const QDateTime later = QDateTime::fromMSecsSinceEpoch(1'700'100'000'000);
};

TEST_F(ReprintTest, APartlyVoidedCheckoutShowsWhatWasNotVoided) {
    QList<SaleRecord> rows = checkout(kPaymentCash, "ZAR", 18.5);
    // Today's price is not the price it was sold at.
    Product bread = store().getProducts().at(0);
    bread.retailPriceUsd = 9.99;
    store().updateProduct(bread);
    for (const SaleRecord& r : rows)
        if (r.productId == milk_) store().voidSale(*r.saleUuid, "returned");
    // Read again so the voided flag set just above is on the rows, then sorted by product id so
    // reprintInputs always gets the lines in the same order.
    rows = store().getSales(std::nullopt);
    std::sort(rows.begin(), rows.end(),
              [](const SaleRecord& a, const SaleRecord& b) { return a.productId < b.productId; });

    const ReceiptInputs in = reprintInputs(store(), rows, later);
    EXPECT_EQ(in.currency, "ZAR");
    EXPECT_DOUBLE_EQ(in.total, 2.5 * 18.5);  // milk voided
    EXPECT_FALSE(in.isCashSale());           // cash received and change were never stored
    const QString text = ReceiptService::buildReceipt(in);
    EXPECT_TRUE(text.startsWith("KESTRAVA\nSale Receipt\nREPRINT\nReprinted: " +
                                printing::PrintService::formatDate(later) + "\n"))
        << text.toStdString();
    EXPECT_TRUE(
        text.contains("Bread\n  2 x $1.25 = $2.50\nMilk \"2L\"\n  1 x $1.50 = $1.50\n"
                      "  VOIDED - not charged\n"))
        << text.toStdString();
    // ZAR 46.25 is bread's 2 x $1.25 = $2.50 at 18.5 rand per dollar; the voided milk's $1.50 is
    // in neither total, though its line still prints.
    EXPECT_TRUE(text.contains("TOTAL: ZAR 46.25\nRate: 1 USD = ZAR 18.50\nTotal in USD: $2.50\n"
                              "Payment: Cash\n------"))
        << text.toStdString();
    // With no stored cash received, isCashSale is false, so the receipt ends after the payment
    // line.
    EXPECT_FALSE(text.contains("Change due"));
}

TEST_F(ReprintTest, ThePaymentWayComesBackWithItsDetail) {
    const ReceiptInputs eco = reprintInputs(store(), checkout(kPaymentEcoCash, "USD", 1.0), later);
    EXPECT_EQ(ReceiptService::paymentLabel(eco.paymentMethod, eco.paymentDetail),
              "Payment: EcoCash (MP260813.AB12)");

    Customer c;
    c.name = "Corner Shop";
    c.createdAt = 1;
    const std::int64_t id = store().insertCustomer(c);
    QList<SaleRecord> credit;
    // The EcoCash checkout above is in the store too, so getSales returns four lines; keeping the
    // lines whose stored method is credit leaves the two from this checkout.
    for (const SaleRecord& r : checkout(kPaymentCredit, "USD", 1.0, id))
        if (r.ecocashCode == kPaymentCredit) credit << r;
    ASSERT_EQ(credit.size(), 2);
    // The detail comes from the customer on the lines, giving the shop's name in the label.
    const ReceiptInputs in = reprintInputs(store(), credit, later);
    EXPECT_EQ(ReceiptService::paymentLabel(in.paymentMethod, in.paymentDetail),
              "Payment: On credit (Corner Shop)");
}

}  // namespace
}  // namespace kestrava
