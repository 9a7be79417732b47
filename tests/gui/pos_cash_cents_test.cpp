// Cash is taken at the cents the till shows: the total due as shown pays it exactly.
#include "app/screens/till/cashier_pos_screen.h"
#include "app/services/checkout_service.h"
#include "app/services/demo_seed.h"
#include "app/ui/dialogs/checkout_dialogs.h"
#include "gui/pos_test_support.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

using namespace kestrava;
using namespace kestrava::test;

namespace {

// One cash sale: a price and quantity in one currency, the total the cash dialog should show, what
// is typed into it, and what the change panel, error label and receipt should then say.
struct ExactCash {
    const char* name;
    double price;
    int qty;
    const char* currency;
    double rate;
    const char* due;  // as the dialog shows it
    const char* typed;
    const char* panel;    // the change panel after typing
    const char* error;    // after Confirm; "" when the sale goes through
    const char* receipt;  // the receipt's cash lines when accepted
};

// Names each case by its name field in test names and failure output instead of printing the
// struct's bytes.
void PrintTo(const ExactCash& c, std::ostream* os) { *os << c.name; }

class ExactCashTest : public PosFixture, public ::testing::WithParamInterface<ExactCash> {};

TEST_P(ExactCashTest, AmountShownIsTheAmountChecked) {
    const ExactCash c = GetParam();
    // USD is the base and needs no rate; other currencies get the case's rate before the product
    // and till are made.
    if (std::string(c.currency) != "USD") store().setRate(c.currency, c.rate);
    const Product p = product("Loaf", c.price, 50);
    CashierPosScreen screen(cashierId(), false);
    screen.resize(1280, 720);
    screen.show();
    screen.loadData();
    settle();
    screen.setActiveCurrency(c.currency);
    // The cart is built by adding the one product qty times, e.g. three loaves at 1.10 for the
    // first two cases.
    for (int i = 0; i < c.qty; ++i) screen.addToCart(p);

    QString due, title, value, error, receipt;
    // Answers, in order: the payment method dialog, the cash dialog, and, only when the amount is
    // accepted, the receipt dialog.
    DialogScript script;
    // Queued, so the click lands once control is back in the payment dialog's own loop.
    script.then([](QWidget* d) { clickLater(d->findChild<QAbstractButton*>("CASH")); })
        .then([&](QWidget* d) {
            due = d->findChild<QLabel*>("totalDue")->text();
            QTest::keyClicks(d->findChild<QLineEdit*>("amountField"), c.typed);
            title = d->findChild<QLabel*>("changeTitle")->text();
            value = d->findChild<QLabel*>("changeValue")->text();
            QTest::mouseClick(d->findChild<QAbstractButton*>("Confirm"), Qt::LeftButton);
            auto* err = d->findChild<QLabel*>("errorText");
            // Read only while visible, so text left in a hidden label is not taken as an error.
            error = err->isVisible() ? err->text() : QString();
            // A refused amount leaves the dialog open; queuing Cancel lets checkout return instead
            // of leaving the dialog on top with no answer left for it.
            if (d->isVisible()) clickLater(d->findChild<QAbstractButton*>("Cancel"));
        });
    // With no third answer planned, a receipt dialog appearing after a refused amount would be
    // turned down as a stray.
    if (std::string(c.error).empty())
        script.then([&](QWidget* d) {
            receipt = d->findChild<QPlainTextEdit*>("receiptText")->toPlainText();
            clickLater(d->findChild<QAbstractButton*>("Done"));
        });
    screen.checkout();
    settle();

    EXPECT_EQ(due, c.due);
    EXPECT_EQ(title + " " + value, c.panel);
    EXPECT_EQ(error, c.error);
    if (std::string(c.error).empty()) {
        EXPECT_TRUE(receipt.contains(c.receipt)) << receipt.toStdString();
        // Stored unrounded, as the cart priced it.
        ASSERT_EQ(store().getSales().size(), 1);
        // The sale keeps the cart's own product, e.g. 3.3000000000000003 for ThreeAt110Exact, not
        // the 3.30 shown and paid.
        EXPECT_DOUBLE_EQ(store().getSales().first().totalUsdEquiv, c.price * c.qty);
    } else {
        EXPECT_TRUE(store().getSales().isEmpty());
    }
}

// Each case is named by its name field; in ZarChangeFromShownFigures, 20.00 − 12.91 gives the
// expected R 7.09 change.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExactCashTest,
    ::testing::Values(
        // 3 x 1.10 is 3.3000000000000003 as a double.
        ExactCash{"ThreeAt110Exact", 1.10, 3, "USD", 1.0, "Total due: $ 3.30", "3.30",
                  "CHANGE DUE $ 0.00", "", "Cash received: USD 3.30\nChange due: USD 0.00"},
        ExactCash{"ThreeAt110OneCentShort", 1.10, 3, "USD", 1.0, "Total due: $ 3.30", "3.29",
                  "AMOUNT SHORT BY $ 0.01", "Less than total due", ""},
        // 0.698 x 18.5 = 12.913: shown as R 12.91, and 12.91 pays it.
        ExactCash{"ZarShownAs1291Exact", 0.698, 1, "ZAR", 18.5, "Total due: R 12.91", "12.91",
                  "CHANGE DUE R 0.00", "", "Cash received: ZAR 12.91\nChange due: ZAR 0.00"},
        ExactCash{"ZarShownAs1291Short", 0.698, 1, "ZAR", 18.5, "Total due: R 12.91", "12.90",
                  "AMOUNT SHORT BY R 0.01", "Less than total due", ""},
        ExactCash{"ZarChangeFromShownFigures", 0.698, 1, "ZAR", 18.5, "Total due: R 12.91", "20",
                  "CHANGE DUE R 7.09", "", "Cash received: ZAR 20.00\nChange due: ZAR 7.09"}),
    [](const auto& info) { return std::string(info.param.name); });

// Over the demo shop's catalogue, in every currency and for the first few quantities, the
// total due as the dialog shows it is accepted as the amount received.
class DemoCashTest : public PosFixture {};

TEST_F(DemoCashTest, ShownTotalPaysEveryDemoCartExactly) {
    seedDemoShop(store(), now(), true);
    QMap<QString, double> rates;
    // Rates keyed by currency code, the form convertFromUsd is given below.
    for (const ExchangeRate& r : store().getRates()) rates[r.currency] = r.rate;
    int refused = 0;
    QStringList firstRefusals;
    for (const Product& p : store().getProducts()) {
        for (int qty = 1; qty <= 4; ++qty) {
            for (const QString& currency : currencyCodes()) {
                const double due =
                    convertFromUsd(cartTotalUsd({CartItem{p, qty}}), currency, rates);
                // The cash dialog is built directly from each computed due, with no till or dialog
                // script, for every demo product, quantities 1 to 4 and every currency code.
                CashReceivedDialog dialog(due, currency);
                const QString shown =
                    dialog.findChild<QLabel*>("totalDue")->text().section(' ', -1);
                QTest::keyClicks(dialog.findChild<QLineEdit*>("amountField"), shown);
                QTest::mouseClick(dialog.findChild<QAbstractButton*>("Confirm"), Qt::LeftButton);
                // Anything but Accepted after typing the shown figure and pressing Confirm counts
                // as a refusal.
                if (dialog.result() != QDialog::Accepted) {
                    ++refused;
                    // Only the first five refusals are named, to keep the failure message short;
                    // refused still counts them all.
                    if (firstRefusals.size() < 5)
                        firstRefusals << QStringLiteral("%1 x%2 %3 (%4)")
                                             .arg(p.name)
                                             .arg(qty)
                                             .arg(currency, shown);
                }
            }
        }
    }
    EXPECT_EQ(refused, 0) << firstRefusals.join("; ").toStdString();
}

}  // namespace
