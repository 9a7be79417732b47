// One checkout, one charge: what the till shows and takes is what its receipt, the sales
// history's card and the reprint say, to the cent.
#include "app/screens/reports/sales_history_screen.h"
#include "app/screens/till/cashier_pos_screen.h"
#include "gui/pos_test_support.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

using namespace kestrava;
using namespace kestrava::test;

namespace {

class PosChargeTest : public PosFixture {};

QStringList plainTexts(QWidget* in, const char* name) {
    QStringList out;
    for (QLabel* l : in->findChildren<QLabel*>(name)) out << l->property("plainText").toString();
    return out;
}

// $0.60 + $0.70 in rand at 18.35 is 1.30 x 18.35 = 23.855: ZAR 23.86 everywhere. (Summed as
// doubles the till once made it 23.85, and the history's card 23.86.)
TEST_F(PosChargeTest, TheTillTheReceiptTheCardAndTheReprintAgree) {
    store().setRate("ZAR", 18.35);
    const Product sweets = product("Sweets", 0.6, 10);
    const Product gum = product("Gum", 0.7, 10);
    CashierPosScreen till(cashierId(), false);
    till.resize(1366, 768);
    till.show();
    till.loadData();
    settle();
    till.setActiveCurrency("ZAR");
    till.addToCart(sweets);
    till.addToCart(gum);
    EXPECT_EQ(child<QLabel>(&till, "totalLabel")->text(), "R 23.86");

    QString due, receipt;
    DialogScript script;
    script.then([](QWidget* d) { clickLater(d->findChild<QAbstractButton*>("CASH")); })
        .then([&](QWidget* d) {
            due = d->findChild<QLabel*>("totalDue")->text();
            QTest::keyClicks(d->findChild<QLineEdit*>("amountField"), "23.86");
            QTest::keyClick(d->findChild<QLineEdit*>("amountField"), Qt::Key_Return);
        })
        .then([&](QWidget* d) {
            receipt = d->findChild<QPlainTextEdit*>("receiptText")->toPlainText();
            clickLater(d->findChild<QAbstractButton*>("Done"));
        });
    till.checkout();
    settle();
    ASSERT_EQ(script.unanswered(), 0);
    EXPECT_EQ(due, "Total due: R 23.86");
    EXPECT_TRUE(receipt.contains("TOTAL: ZAR 23.86\nRate: 1 USD = ZAR 18.35\nTotal in USD: $1.30\n"
                                 "Payment: Cash\nCash received: ZAR 23.86\nChange due: ZAR 0.00\n"))
        << receipt.toStdString();

    SalesHistoryScreen history(cashierId());
    history.resize(1366, 768);
    history.show();
    history.loadData();
    settle();
    const auto cards = history.findChildren<QWidget*>("saleCard");
    ASSERT_EQ(cards.size(), 1);
    EXPECT_EQ(plainTexts(cards[0], "cardTotal"), QStringList{"ZAR 23.86"});
    // Newest line first; each shows what it added to the charge, so they add up to it.
    EXPECT_EQ(plainTexts(cards[0], "lineName"), (QStringList{"Gum x1", "Sweets x1"}));
    EXPECT_EQ(plainTexts(cards[0], "lineAmount"), (QStringList{"ZAR 12.85", "ZAR 11.01"}));

    QString reprint;
    DialogScript again;
    again.then([&](QWidget* d) {
        reprint = d->findChild<QPlainTextEdit*>("receiptText")->toPlainText();
        clickLater(d->findChild<QAbstractButton*>("Done"));
    });
    QTest::mouseClick(child(cards[0], "reprintButton"), Qt::LeftButton);
    settle();
    ASSERT_EQ(again.unanswered(), 0);
    // In the order rung up, as on the first receipt.
    EXPECT_TRUE(reprint.contains("Sweets\n  1 x $0.60 = $0.60\nGum\n  1 x $0.70 = $0.70\n"))
        << reprint.toStdString();
    EXPECT_TRUE(reprint.contains("TOTAL: ZAR 23.86\nRate: 1 USD = ZAR 18.35\n"))
        << reprint.toStdString();
}

}  // namespace
