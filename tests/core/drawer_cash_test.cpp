// Cash in and out of the drawer, and the cash-up's expected cash with every way money leaves or
// enters the drawer: float, cash sales, voids, returns, cash in and cash out.
#include "journal_fixture.h"

#include "app/db/counter/drawer_moves.h"
#include "app/services/counter/drawer_cash.h"
#include "app/services/reports/cashup_service.h"

#include <QDateTime>

#include <stdexcept>

namespace kestrava {
namespace {

std::int64_t at(int hour, int minute = 0) {
    return QDateTime(QDate(2026, 3, 10), QTime(hour, minute)).toMSecsSinceEpoch();
}
const QDate kDay(2026, 3, 10);

class DrawerCashTest : public testing::SalesStoreTest {
  protected:
    SaleRecord sell(double usd, const QString& currency, double rate, std::int64_t when,
                    const QString& code = "CASH", std::int64_t qty = 1) {
        SaleRecord r = line(bread_, qty, usd, when, currency, rate, code);
        r.saleUuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
        store().insertSale(r);
        return r;
    }
    // A return checkout of its own: a line with a negative qty and total.
    SaleRecord giveBack(double usd, const QString& currency, double rate, std::int64_t when,
                        const QString& code = "CASH") {
        return sell(-usd, currency, rate, when, code, -1);
    }
    void move(DrawerMove::Direction d, const QString& currency, std::int64_t cents,
              std::int64_t when, std::int64_t user = 2) {
        DrawerCashRequest r;
        r.direction = d;
        r.currency = currency;
        r.amountCents = cents;
        r.reason = "Bread delivery";
        r.userId = user;
        r.userName = "Cashier";
        recordDrawerCash(store(), r, when);
    }
};

// Per currency: a float, two cash sales of which one is voided, a cash return, a cash in and a
// cash out; the expected cash is summed by hand from the charges in that currency.
struct DrawerDay {
    const char* currency;
    double rate;
    double soldUsd, voidedUsd, returnedUsd;
    std::int64_t floatCents, inCents, outCents;
    std::int64_t cash, refunded, returnsRefunded, expected;  // by hand
};

class ExpectedCashTest : public DrawerCashTest, public ::testing::WithParamInterface<DrawerDay> {};

TEST_P(ExpectedCashTest, IsTheFloatAndEveryMoveOfCashByHand) {
    const DrawerDay d = GetParam();
    const QString code = QString::fromLatin1(d.currency);
    sell(d.soldUsd, code, d.rate, at(9));
    const SaleRecord voided = sell(d.voidedUsd, code, d.rate, at(10));
    giveBack(d.returnedUsd, code, d.rate, at(11));
    // Returns not paid in cash leave the drawer as it is.
    giveBack(d.returnedUsd, code, d.rate, at(11, 30), "MP240310.1");
    giveBack(d.returnedUsd, code, d.rate, at(11, 40), "CREDIT");
    if (d.inCents > 0) move(DrawerMove::In, code, d.inCents, at(12));
    if (d.outCents > 0) move(DrawerMove::Out, code, d.outCents, at(13));
    // The day after counts for nothing.
    move(DrawerMove::Out, code, 99, at(23, 59) + 60'000);
    now_ = at(14);
    store().voidSale(*voided.saleUuid, "wrong item");
    store().setDrawerFloat(kDay, kWholeDayDrawer, code, d.floatCents);

    const Cashup c = buildCashup(store(), kDay);
    const CurrencyCashup& cur = c.currency(code);
    EXPECT_EQ(cur.cashCents, d.cash);
    EXPECT_EQ(cur.cashVoidedCents, d.refunded);
    EXPECT_EQ(cur.returnsRefundedCents, d.returnsRefunded);
    EXPECT_EQ(cur.returnedCents, 3 * d.returnsRefunded) << "every way, cash or not";
    EXPECT_EQ(cur.returns, 3);
    EXPECT_EQ(cur.cashInCents, d.inCents);
    EXPECT_EQ(cur.cashOutCents, d.outCents);
    EXPECT_EQ(cur.expectedCashCents(), d.expected);
    EXPECT_EQ(cur.sales, 2) << "a return is no sale";
    EXPECT_EQ(cur.items, 2);

    const QString slip = cashupText(c, "Shop", QDateTime::fromMSecsSinceEpoch(at(20)));
    const auto money = [&](std::int64_t cents) { return code + ' ' + centsText(cents); };
    for (const QString& printed :
         {"Cash taken: " + money(d.cash), "Cash refunded: " + money(d.refunded),
          "Returns refunded: " + money(d.returnsRefunded), "Cash in: " + money(d.inCents),
          "Cash out: " + money(d.outCents), "Expected cash: " + money(d.expected)})
        EXPECT_TRUE(slip.contains(printed)) << printed.toStdString() << "\n" << slip.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Currencies, ExpectedCashTest,
    ::testing::Values(
        // 5000 + 1300 - 300 - 200 + 2000 - 750
        DrawerDay{"USD", 1.0, 10.0, 3.0, 2.0, 5000, 2000, 750, 1300, 300, 200, 7050},
        // ZAR 92.50 + 18.50 taken, 18.50 voided, 9.25 returned:
        // 10000 + 11100 - 1850 - 925 + 5000 - 1234
        DrawerDay{"ZAR", 18.5, 5.0, 1.0, 0.5, 10000, 5000, 1234, 11100, 1850, 925, 22091},
        // ZiG 214.00 + 13.375 charged as 13.38, that void gives back 13.38:
        // 0 + 22738 - 1338 - 2675 + 0 - 500
        DrawerDay{"ZiG", 26.75, 8.0, 0.5, 1.0, 0, 0, 500, 22738, 1338, 2675, 18225}),
    [](const auto& info) { return std::string(info.param.currency); });

TEST_F(DrawerCashTest, AReturnCheckoutRefundsItsOwnChargeNotItsLinesRoundedOneByOne) {
    // Two lines of -$0.125 at 18.5 in one return checkout: -ZAR 4.625 charged as 4.63 back.
    SaleRecord first = line(bread_, -1, -0.125, at(9), "ZAR", 18.5);
    SaleRecord second = line(milk_, -1, -0.125, at(9), "ZAR", 18.5);
    second.saleGroupId = first.saleGroupId;
    store().insertSale(first);
    store().insertSale(second);
    EXPECT_EQ(buildCashup(store(), kDay).currency("ZAR").returnsRefundedCents, 463);
}

TEST_F(DrawerCashTest, ACashiersOwnCashUpHasOnlyTheMovesTheyMade) {
    move(DrawerMove::In, "USD", 1000, at(9), 2);
    move(DrawerMove::Out, "USD", 300, at(10), 7);
    EXPECT_EQ(buildCashup(store(), kDay, 2).currency("USD").cashOutCents, 0);
    EXPECT_EQ(buildCashup(store(), kDay, 2).currency("USD").cashInCents, 1000);
    EXPECT_EQ(buildCashup(store(), kDay).currency("USD").expectedCashCents(), 700);
}

TEST_F(DrawerCashTest, AnOutRecordedAsAnExpenseWritesBothOrNeither) {
    store().setRate("ZAR", 18.5);
    DrawerCashRequest r;
    r.direction = DrawerMove::Out;
    r.currency = "ZAR";
    r.amountCents = 3700;
    r.reason = "  Bread delivery ";
    r.expenseCategory = QStringLiteral("Stock / Goods");
    r.userId = 2;
    r.userName = "Cashier";
    const DrawerMove m = recordDrawerCash(store(), r, at(9));
    ASSERT_TRUE(m.expenseId);
    const QList<Expense> expenses = store().getExpenses();
    ASSERT_EQ(expenses.size(), 1);
    EXPECT_EQ(expenses[0].id, m.expenseId);
    EXPECT_EQ(expenses[0].description, "Bread delivery");
    EXPECT_EQ(expenses[0].category, QString("Stock / Goods"));
    EXPECT_EQ(expenses[0].currencyUsed, "ZAR");
    EXPECT_DOUBLE_EQ(expenses[0].amountUsdEquiv, 2.0);
    const QList<DrawerMove> moves = drawerMovesBetween(store(), at(0), at(23));
    ASSERT_EQ(moves.size(), 1);
    EXPECT_EQ(moves[0].reason, "Bread delivery");
    EXPECT_EQ(moves[0].expenseId, m.expenseId);
    EXPECT_EQ(moves[0].direction, DrawerMove::Out);

    // Refused before anything is written: no rate to value the expense, no reason, no amount,
    // an expense with money put in, a currency the drawer does not hold.
    r.currency = "ZiG";
    EXPECT_THROW(recordDrawerCash(store(), r, at(10)), std::invalid_argument);
    DrawerCashRequest bad = r;
    bad.currency = "USD";
    bad.reason = " ";
    EXPECT_THROW(recordDrawerCash(store(), bad, at(10)), std::invalid_argument);
    bad = r;
    bad.currency = "USD";
    bad.amountCents = 0;
    EXPECT_THROW(recordDrawerCash(store(), bad, at(10)), std::invalid_argument);
    DrawerMove in;
    in.currency = "USD";
    in.amountCents = 100;
    in.reason = "Change from the bank";
    EXPECT_THROW(recordDrawerMove(store(), in, expenses[0]), std::invalid_argument);
    in.currency = "EUR";
    EXPECT_THROW(recordDrawerMove(store(), in), std::invalid_argument);
    EXPECT_EQ(store().getExpenses().size(), 1);
    EXPECT_EQ(drawerMovesBetween(store(), at(0), at(23)).size(), 1);
}

// The cash-up names who voided or returned and who approved, when the approval was kept.
TEST_F(DrawerCashTest, VoidsAndReturnsAreListedWithWhoDidAndWhoApproved) {
    const SaleRecord sold = sell(3.0, "USD", 1.0, at(9));
    const SaleRecord back = giveBack(1.0, "USD", 1.0, at(11));
    now_ = at(10);
    store().voidSale(*sold.saleUuid, "wrong item", VoidBy{"Tendai", "Owner", at(10)});
    {
        const Cashup c = buildCashup(store(), kDay);
        ASSERT_EQ(c.events.size(), 2);
        EXPECT_EQ(c.events[0].kind, CashupEvent::Void);
        EXPECT_EQ(c.events[0].by, "Tendai");
        EXPECT_EQ(c.events[0].approvedBy, "Owner");
        EXPECT_EQ(c.events[0].cents, 300);
        EXPECT_EQ(c.events[1].kind, CashupEvent::Return);
        EXPECT_EQ(c.events[1].item, "Bread");
        EXPECT_EQ(c.events[1].qty, 1);
        EXPECT_EQ(c.events[1].cents, 100);
        EXPECT_EQ(c.events[1].by, "Cashier");
        EXPECT_EQ(c.events[1].approvedBy, "") << "a return line that came without its record";
        EXPECT_EQ(cashupEventText(c.events[0]),
                  "10:00 Void Bread x1 USD 3.00, by Tendai, approved by Owner");
    }
    // A return made here keeps who approved it beside its lines.
    tamper("INSERT INTO return_lines VALUES ('" +
           back.saleUuid->toUtf8() + "', 'x', NULL, 'stale', 1, 'Owner', 0);");
    const Cashup c = buildCashup(store(), kDay);
    ASSERT_EQ(c.events.size(), 2);
    EXPECT_EQ(c.events[1].approvedBy, "Owner");
    EXPECT_TRUE(cashupText(c, "Shop", QDateTime::fromMSecsSinceEpoch(at(20)))
                    .contains("11:00 Return Bread x1 USD 1.00, by Cashier, approved by Owner"));
}

}  // namespace
}  // namespace kestrava
