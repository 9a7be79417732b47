/*
 * Checks the money overview screen against ledgers written through the LedgerScreens fixture: the
 * figures, lines and colours of the owed-to-you, you-owe and net cards, the order and captions of
 * the debtor and supplier lists, and the screens its rows and links push. Each test writes its
 * customers, entries and purchases first and then opens a MoneyOverviewScreen, so the figures it
 * shows come from that data. The last test writes once more after opening and expects the new
 * amount to appear after it has navigated and settled.
 */
#include "app/screens/ledgers/money_overview_screen.h"
#include "app/ui/theme/pos_style.h"
#include "gui/credit_screens_support.h"

using namespace kestrava;
using namespace kestrava::test;

namespace {

using MoneyOverview = LedgerScreens;

TEST_F(MoneyOverview, NetIsRedWhenSuppliersAreOwedMore) {
    const auto late = customer(QStringLiteral("Late"));
    // Late's $40 is the one the card and the list are expected to call overdue; OnTime's $60 is
    // not.
    entry(late, "SALE", 40, day(2025, 2, 1), midnight(2025, 3, 1));
    const auto onTime = customer(QStringLiteral("OnTime"));
    entry(onTime, "SALE", 60, day(2025, 3, 1), midnight(2025, 3, 30));
    const auto inCredit = customer(QStringLiteral("Ahead"));
    entry(inCredit, "PAYMENT", 20, day(2025, 3, 1));
    const auto s = supplier(QStringLiteral("Rice Co"));
    purchase(s, 130, day(2025, 3, 2));

    auto* overview = open(new MoneyOverviewScreen(1));
    // $40 + $60 = $100: Ahead, holding only a $20 payment, adds nothing here and is not among the
    // 2 customer(s).
    EXPECT_EQ(overview->owedToYouCard()->figure()->text(), "$100.00");
    EXPECT_EQ(overview->owedToYouCard()->line()->text(), "2 customer(s) \u00B7 $40.00 overdue");
    EXPECT_EQ(overview->youOweCard()->figure()->text(), "$130.00");
    EXPECT_EQ(overview->youOweCard()->line()->text(), "1 supplier(s) waiting to be paid");
    // $100 owed to you less the $130 owed to Rice Co is −$30, written with a true minus sign and
    // shown red.
    EXPECT_EQ(overview->netCard()->figure()->text(), "\u2212$30.00");
    EXPECT_TRUE(overview->netCard()->figure()->styleSheet().contains(pos::cssColour(pos::kRed)));
    // Larger balance first: OnTime's $60 above Late's $40.
    EXPECT_EQ(titles(overview->debtorList()), QStringList({"OnTime", "Late"}));
    const auto debtors = rows(overview->debtorList());
    EXPECT_EQ(debtors[1].caption, "OVERDUE \u00B7 last activity 2025-02-01");
    EXPECT_EQ(debtors[1].amountColour, pos::kRed);
    EXPECT_EQ(debtors[0].amountColour, pos::kOrange);
    EXPECT_EQ(rows(overview->supplierList())[0].caption, "last purchase 2025-03-02");
}

TEST_F(MoneyOverview, NothingOutstandingAnywhere) {
    auto* overview = open(new MoneyOverviewScreen(1));
    EXPECT_EQ(overview->owedToYouCard()->figure()->text(), "$0.00");
    EXPECT_EQ(overview->owedToYouCard()->line()->text(), "Nobody owes you anything");
    EXPECT_EQ(overview->youOweCard()->figure()->text(), "$0.00");
    EXPECT_EQ(overview->youOweCard()->line()->text(), "All suppliers are paid up");
    EXPECT_EQ(overview->netCard()->figure()->text(), "$0.00");
    EXPECT_TRUE(overview->netCard()->figure()->styleSheet().contains(pos::cssColour(pos::kGreen)));
    // Orange and red say money is owed: $0.00 is in neither.
    for (LedgerCard* card : {overview->owedToYouCard(), overview->youOweCard()}) {
        const QString css = card->figure()->styleSheet();
        EXPECT_FALSE(css.contains(pos::cssColour(pos::kOrange))) << css.toStdString();
        EXPECT_FALSE(css.contains(pos::cssColour(pos::kRed))) << css.toStdString();
    }
    // Only labels that would be visible within the overview are counted, so hidden ones of the
    // same name do not count.
    int nothing = 0;
    for (auto* label : overview->findChildren<QLabel*>(QStringLiteral("nothingOutstanding")))
        if (label->isVisibleTo(overview)) ++nothing;
    EXPECT_EQ(nothing, 2);
}

// Owed to you by less than half a cent more than you owe: the net is zero, shown green.
TEST_F(MoneyOverview, ANetUnderHalfACentIsZeroNotMinusZero) {
    entry(customer(QStringLiteral("A")), "SALE", 10.0, day(2025, 3, 1));
    // $10.00 − $10.003 = −$0.003, which rounds to 0.00 and must print without a minus sign.
    purchase(supplier(QStringLiteral("S")), 10.003, day(2025, 3, 1));
    auto* overview = open(new MoneyOverviewScreen(1));
    EXPECT_EQ(overview->netCard()->figure()->text(), "$0.00");
    EXPECT_TRUE(overview->netCard()->figure()->styleSheet().contains(pos::cssColour(pos::kGreen)));
}

TEST_F(MoneyOverview, TwelveDebtorsListEightAndCountTwelve) {
    for (int i = 1; i <= 12; ++i)
        entry(customer(QStringLiteral("Customer %1").arg(i, 2, 10, QLatin1Char('0'))), "SALE", i,
              day(2025, 3, 1));
    auto* overview = open(new MoneyOverviewScreen(1));
    // Amounts 1 to 12 total $78; only the largest eight, Customer 12 down to Customer 05, are
    // listed, while the card line still counts all twelve.
    EXPECT_EQ(overview->debtorList()->rows()->rowCount(), MoneyOverviewScreen::kDebtorsShown);
    EXPECT_EQ(titles(overview->debtorList()).first(), "Customer 12");
    EXPECT_EQ(titles(overview->debtorList()).last(), "Customer 05");
    EXPECT_EQ(overview->owedToYouCard()->line()->text(), "12 customer(s)");
    EXPECT_EQ(overview->owedToYouCard()->figure()->text(), "$78.00");
}

TEST_F(MoneyOverview, RowsAndLinksOpenTheOtherScreensAndReloadThis) {
    const auto c = customer(QStringLiteral("Rudo"));
    entry(c, "SALE", 10, day(2025, 3, 1));
    purchase(supplier(QStringLiteral("Rice Co")), 5, day(2025, 3, 1));
    auto* overview = open(new MoneyOverviewScreen(1));
    // Written after the screen opened: the $15 expected at the end ($10 + $5) shows the overview
    // read the ledger again, not only when it opened.
    entry(c, "SALE", 5, day(2025, 3, 2));
    tapRow(overview->debtorList(), 0);
    tapRow(overview->supplierList(), 0);
    click(overview, "Credit book");
    click(overview, "Suppliers");
    settle();
    EXPECT_EQ(window->pushed, QStringList({"CustomerDetailScreen", "SupplierDetailScreen",
                                           "CreditBookScreen", "SuppliersScreen"}));
    EXPECT_EQ(overview->owedToYouCard()->figure()->text(), "$15.00");
}

}  // namespace
