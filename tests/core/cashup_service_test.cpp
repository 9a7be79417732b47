/*
 * Checks the daily cash-up built from stored sale lines: figures per currency and payment way, per
 * cashier, the printed text and the command-line output. Each test fills the store through the
 * fixture's helpers. It moves now_ before calling voidSale so the void is stamped with that time,
 * then calls buildCashup for one local day and reads the result or its cashupText. Amounts are
 * integer cents in the paying currency, taken from the dollar figure times the checkout's rate and
 * rounded once per checkout. The command-line test releases the fixture's store before running the
 * program against the same database file.
 */
#include "cli_process.h"
#include "journal_fixture.h"

#include "app/services/reports/cashup_service.h"

#include <QDateTime>

namespace kestrava {
namespace {

// Adds day-building helpers on top of SalesStoreTest, whose line, store, bread_, milk_ and now_
// they use.
class CashupTest : public testing::SalesStoreTest {
  protected:
    // Local wall-clock time as epoch milliseconds, so day boundaries follow local midnight; at(10,
    // 9) is 09:00 on the tenth.
    static std::int64_t at(int day, int hour, int minute = 0) {
        return QDateTime(QDate(2026, 3, day), QTime(hour, minute)).toMSecsSinceEpoch();
    }
    // Records one bread line of quantity 1 worth usd dollars, paid in currency at rate, with code
    // as the payment way: CASH, CREDIT or an EcoCash approval code.
    void sell(double usd, const QString& currency, double rate, const QString& code,
              std::int64_t when, std::int64_t cashier = 2, const char* uuid = nullptr) {
        auto r = line(bread_, 1, usd, when, currency, rate, code, cashier);
        // A fixed uuid is set only when a test must void this line later by name; otherwise the
        // record keeps whatever line set.
        if (uuid) r.saleUuid = QString::fromLatin1(uuid);
        store().insertSale(r);
    }

    // One ZAR cash checkout at 18.35 on 10 March: two half-dollar lines, "half-1" and "half-2".
    void twoHalvesInOneCheckout() {
    auto first = line(bread_, 1, 0.5, at(10, 9), "ZAR", 18.35);
    auto second = line(milk_, 1, 0.5, at(10, 9), "ZAR", 18.35);
    // Sharing the group id makes the two lines one checkout, so the charge is rounded once: 1.00 ×
    // 18.35 = 18.35 rather than 9.18 twice.
    second.saleGroupId = first.saleGroupId;
    first.saleUuid = "half-1";
    second.saleUuid = "half-2";
    store().insertSale(first);
    store().insertSale(second);
    }

    // 10 March: the three currencies, each paid three ways, two cashiers, two voids, and
    // lines on the days either side that must not count.
    void trade() {
        // A second cashier gives the per-cashier split two rows; the default cashier 2 shows up as
        // "Cashier" in the results.
        const std::int64_t second = store().createCashier("Tendai", "1234")->id.value();
        sell(10.0, "USD", 1.0, "CASH", at(10, 8));
        sell(2.5, "USD", 1.0, "MP240310.1", at(10, 9));
        sell(4.0, "USD", 1.0, "CREDIT", at(10, 10), second);
        // Voided later: as a cash sale it counts in cashCents and comes back in cashVoidedCents.
        sell(3.0, "USD", 1.0, "CASH", at(10, 11), second, "void-usd");
        sell(5.0, "ZAR", 18.5, "CASH", at(10, 12));
        sell(1.0, "ZAR", 18.5, "MP240310.2", at(10, 13), second);
        sell(2.0, "ZAR", 18.0, "CREDIT", at(10, 14));
        sell(8.0, "ZiG", 26.75, "CASH", at(10, 15), second);
        sell(0.5, "ZiG", 26.75, "MP240310.3", at(10, 16));
        // A credit line voided later: it counts in voidedCents but not in cashVoidedCents, since
        // no cash went in.
        sell(6.0, "ZiG", 26.0, "CREDIT", at(10, 17), second, "void-zig");
        // One minute before the day starts and exactly at the next midnight; both must stay out of
        // the day's figures.
        sell(100.0, "USD", 1.0, "CASH", at(9, 23, 59));
        sell(100.0, "USD", 1.0, "CASH", at(11, 0, 0));
        // now_ stamps both voids, putting them on the trading day at 18:00.
        now_ = at(10, 18);
        store().voidSale("void-usd", "wrong item");
        store().voidSale("void-zig", "customer left");
    }
};

TEST_F(CashupTest, FiguresPerCurrencyAndPaymentWayOverTheLocalDay) {
    trade();
    const Cashup c = buildCashup(store(), QDate(2026, 3, 10));
    ASSERT_EQ(c.currencies.size(), 3);
    EXPECT_EQ(c.currencies[0].currency, "USD");
    EXPECT_EQ(c.currencies[1].currency, "ZAR");
    EXPECT_EQ(c.currencies[2].currency, "ZiG");

    // Sold today counts every line rung up today, voided since or not; the voids come off.
    const CurrencyCashup& usd = c.currency("USD");
    // Cash 10.00 plus the 3.00 sale voided later; 1300 - 300 leaves 1000 expected in the drawer.
    EXPECT_EQ(usd.cashCents, 1300);
    EXPECT_EQ(usd.ecocashCents, 250);
    EXPECT_EQ(usd.creditCents, 400);
    EXPECT_EQ(usd.voidedCents, 300);
    EXPECT_EQ(usd.cashVoidedCents, 300);
    EXPECT_EQ(usd.expectedCashCents(), 1000);
    EXPECT_EQ(usd.sales, 4);
    EXPECT_EQ(usd.voids, 1);

    const CurrencyCashup& zar = c.currency("ZAR");
    // 5 × 18.5 = 92.50, while cashUsd keeps the dollar side, 5.0.
    EXPECT_EQ(zar.cashCents, 9250);
    EXPECT_DOUBLE_EQ(zar.cashUsd, 5.0);
    EXPECT_EQ(zar.ecocashCents, 1850);
    // 2 × 18.0 = 36.00: the credit line used rate 18.0, not the 18.5 of the other ZAR lines.
    EXPECT_EQ(zar.creditCents, 3600) << "each checkout at its own rate";
    EXPECT_EQ(zar.expectedCashCents(), 9250);
    EXPECT_EQ(zar.voids, 0);

    const CurrencyCashup& zig = c.currency("ZiG");
    // 8 × 26.75 = 214.00; the voided ZiG line was credit, so expected cash stays 21400.
    EXPECT_EQ(zig.cashCents, 21400);
    EXPECT_EQ(zig.ecocashCents, 1338) << "13.375 charged as 13.38";
    // 6 × 26.0 = 156.00, all of it voided, which gives voidedUsd 6.0.
    EXPECT_EQ(zig.creditCents, 15600);
    EXPECT_EQ(zig.voidedCents, 15600);
    EXPECT_EQ(zig.cashVoidedCents, 0) << "a credit void refunds nothing from the drawer";
    EXPECT_DOUBLE_EQ(zig.voidedUsd, 6.0);
    EXPECT_EQ(zig.expectedCashCents(), 21400);

    // Ten lines were rung up on the day, voided ones included; totalUsd leaves out both voids
    // (33.0), and voidedUsd is 3 + 6 = 9.0.
    EXPECT_EQ(c.sales, 10);
    EXPECT_EQ(c.voids, 2);
    EXPECT_DOUBLE_EQ(c.totalUsd, 10 + 2.5 + 4 + 5 + 1 + 2 + 8 + 0.5);
    EXPECT_DOUBLE_EQ(c.voidedUsd, 9.0);

    ASSERT_EQ(c.cashiers.size(), 2);
    EXPECT_EQ(c.cashiers[0].name, "Cashier");
    // Cashier 2 rang up USD 10 cash, USD 2.50 EcoCash, ZAR 5 cash, ZAR 2 credit and ZiG 0.50
    // EcoCash, so cashUsd is 10 + 5 = 15.
    EXPECT_EQ(c.cashiers[0].sales, 5);
    EXPECT_DOUBLE_EQ(c.cashiers[0].cashUsd, 15.0);
    EXPECT_EQ(c.cashiers[1].name, "Tendai");
    EXPECT_EQ(c.cashiers[1].sales, 5);
    EXPECT_EQ(c.cashiers[1].voids, 2);
    // The second cashier's 13.0 is 4 + 1 + 8, leaving out both voided lines; cashUsd 8.0 likewise
    // leaves out the voided USD 3 cash sale.
    EXPECT_DOUBLE_EQ(c.cashiers[1].totalUsd, 13.0);
    EXPECT_DOUBLE_EQ(c.cashiers[1].cashUsd, 8.0);
}

// The till charges each checkout its total rounded to cents once; the drawer holds exactly that.
TEST_F(CashupTest, ExpectedCashIsWhatTheTillChargedCheckoutByCheckout) {
    // 100 loaves at $1.25 in rand at 18.5: each checkout ZAR 23.125, charged ZAR 23.13.
    for (int i = 0; i < 100; ++i) sell(1.25, "ZAR", 18.5, "CASH", at(10, 9, i % 60));
    // One checkout of two lines of $0.125: charged $0.25, not two rounded halves.
    auto first = line(bread_, 1, 0.125, at(10, 12));
    auto second = line(milk_, 1, 0.125, at(10, 12));
    second.saleGroupId = first.saleGroupId;
    store().insertSale(first);
    store().insertSale(second);

    const Cashup c = buildCashup(store(), QDate(2026, 3, 10));
    // Each of the 100 checkouts charged ZAR 23.13: 100 × 2313 = 231300, not the 231250 that
    // rounding the sum would give.
    EXPECT_EQ(c.currency("ZAR").expectedCashCents(), 231300);
    // 0.125 + 0.125 is rounded once to 0.25, not as 0.13 + 0.13 = 0.26.
    EXPECT_EQ(c.currency("USD").expectedCashCents(), 25);
}

// A void leaves the drawer on the day it is made, not on the day the sale was rung up.
TEST_F(CashupTest, AVoidCountsOnTheDayItWasVoidedAndTheFloatIsInTheDrawer) {
    sell(10.0, "ZAR", 18.5, "CASH", at(9, 15), 2, "sold-monday");
    sell(2.0, "ZAR", 18.5, "CASH", at(9, 16), 2, "old-file-void");
    sell(4.0, "ZAR", 18.5, "CASH", at(10, 9));
    now_ = at(10, 10);
    store().voidSale("sold-monday", "returned");
    store().voidSale("old-file-void", "returned");
    // Older files carry voids without a time: those count on the sale's own day.
    store().database().exec("UPDATE sales SET voided_at = NULL WHERE sale_uuid = 'old-file-void'");

    const Cashup monday = buildCashup(store(), QDate(2026, 3, 9));
    // The ninth holds both sales, (10 + 2) × 18.5 = 222.00, and the untimed void of 2 × 18.5 =
    // 37.00.
    EXPECT_EQ(monday.currency("ZAR").cashCents, 22200);
    EXPECT_EQ(monday.currency("ZAR").cashVoidedCents, 3700);
    EXPECT_EQ(monday.voids, 1);

    Cashup tuesday = buildCashup(store(), QDate(2026, 3, 10));
    // The float is set after building and feeds expectedCashCents: 10000 + 7400 - 18500 = -1100,
    // printed as ZAR -11.00 below.
    tuesday.setOpeningFloat("ZAR", 10000);
    const CurrencyCashup& zar = tuesday.currency("ZAR");
    EXPECT_EQ(zar.cashCents, 7400);
    // The ninth's 10.00 sale, voided on the tenth: 10 × 18.5 = 185.00 leaves the drawer today.
    EXPECT_EQ(zar.cashVoidedCents, 18500);
    EXPECT_EQ(zar.expectedCashCents(), 10000 + 7400 - 18500);
    EXPECT_EQ(tuesday.voids, 1);

    // An empty shop name and a fixed print time; none of the checked lines contains the time.
    const QString text = cashupText(tuesday, "", QDateTime(QDate(2026, 3, 10), QTime(20, 0)));
    EXPECT_TRUE(text.contains("ZAR\nOpening float: ZAR 100.00\nCash taken: ZAR 74.00 ($4.00)\n"))
        << text.toStdString();
    EXPECT_TRUE(text.contains("Voided today: ZAR 185.00 ($10.00) (1 item)\n"
                              "Cash refunded: ZAR 185.00\nReturns refunded: ZAR 0.00\nCash in: ZAR 0.00\nCash out: ZAR 0.00\n"
                              "Expected cash: ZAR -11.00\n"));
    EXPECT_TRUE(text.contains("Items voided today: 1 ($10.00)\n"));
}

// Two half-dollar cash lines of one checkout at ZAR 18.35, both voided: the drawer gives back
// exactly the ZAR 18.35 it took (each half alone would be 9.18).
TEST_F(CashupTest, ACheckoutVoidedWholeRefundsExactlyWhatItWasCharged) {
    twoHalvesInOneCheckout();
    now_ = at(10, 10);
    // The two voids come at different hours of the same day, so both refunds land on the tenth.
    store().voidSale("half-1", "wrong item");
    now_ = at(10, 11);
    store().voidSale("half-2", "wrong item");

    const Cashup c = buildCashup(store(), QDate(2026, 3, 10));
    const CurrencyCashup& zar = c.currency("ZAR");
    EXPECT_EQ(zar.cashCents, 1835);
    // The two refunds add up to the 1835 taken, so the drawer expects nothing.
    EXPECT_EQ(zar.cashVoidedCents, 1835);
    EXPECT_EQ(zar.voidedCents, 1835);
    EXPECT_EQ(zar.expectedCashCents(), 0);
    const QString text = cashupText(c, "", QDateTime(QDate(2026, 3, 10), QTime(20, 0)));
    EXPECT_TRUE(text.contains("Cash taken: ZAR 18.35 ($1.00)\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("Cash refunded: ZAR 18.35\nReturns refunded: ZAR 0.00\nCash in: ZAR 0.00\nCash out: ZAR 0.00\n"
                              "Expected cash: ZAR 0.00\n"));
    // The checkout counts as one sale with two items even though both were voided.
    EXPECT_TRUE(text.contains("Sales: 1 (2 items)\nItems voided today: 2 ($1.00)\n"));
}

// A void made on a later day gives back the difference it made to the checkout as it stood
// then: the first void of two halves gives back 9.17, the second the rest.
TEST_F(CashupTest, VoidsOnDifferentDaysTogetherGiveBackTheCharge) {
    twoHalvesInOneCheckout();
    now_ = at(10, 10);
    // half-2 is voided first: the remaining 0.5 × 18.35 = 9.175 charges 9.18, so this void gives
    // back 18.35 - 9.18 = 9.17.
    store().voidSale("half-2", "returned");
    now_ = at(11, 10);
    store().voidSale("half-1", "returned");

    const Cashup tenth = buildCashup(store(), QDate(2026, 3, 10));
    const Cashup eleventh = buildCashup(store(), QDate(2026, 3, 11));
    EXPECT_EQ(tenth.currency("ZAR").cashVoidedCents, 917);
    // 1835 taken less the 917 refunded.
    EXPECT_EQ(tenth.currency("ZAR").expectedCashCents(), 918);
    // The eleventh refunds the remaining 918 but rang up no sale.
    EXPECT_EQ(eleventh.currency("ZAR").cashVoidedCents, 918);
    EXPECT_EQ(eleventh.sales, 0);
    EXPECT_EQ(eleventh.voids, 1);
}

// The day runs from its first millisecond up to, not including, the next midnight: a sale at
// 00:00:00.000 is that day's, and a void at 00:00:00.000 the new day's.
TEST_F(CashupTest, MidnightBelongsToTheDayItStarts) {
    // The first millisecond of a local day, the same as at(day, 0).
    const auto midnight = [](int day) {
        return QDateTime(QDate(2026, 3, day), QTime(0, 0)).toMSecsSinceEpoch();
    };
    sell(10.0, "USD", 1.0, "CASH", at(10, 9), 2, "sold-at-nine");
    sell(4.0, "USD", 1.0, "CASH", midnight(10));
    // The void falls on the first millisecond of the eleventh.
    now_ = midnight(11);
    store().voidSale("sold-at-nine", "returned");

    const Cashup ninth = buildCashup(store(), QDate(2026, 3, 9));
    const Cashup tenth = buildCashup(store(), QDate(2026, 3, 10));
    const Cashup eleventh = buildCashup(store(), QDate(2026, 3, 11));
    EXPECT_EQ(ninth.currency("USD").cashCents, 0);
    EXPECT_EQ(ninth.sales, 0);
    // 10 + 4 = 14.00; the void does not reduce the tenth.
    EXPECT_EQ(tenth.currency("USD").cashCents, 1400);
    EXPECT_EQ(tenth.sales, 2);
    EXPECT_EQ(tenth.voids, 0);
    EXPECT_EQ(tenth.currency("USD").cashVoidedCents, 0);
    EXPECT_EQ(tenth.currency("USD").expectedCashCents(), 1400);
    EXPECT_EQ(eleventh.voids, 1);
    EXPECT_EQ(eleventh.currency("USD").cashVoidedCents, 1000);
    EXPECT_EQ(eleventh.currency("USD").cashCents, 0);
}

// A sale is a checkout, its lines are items: three checkouts of 3, 1 and 2 items.
TEST_F(CashupTest, SalesCountCheckoutsAndItemsCountLines) {
    // Each checkout is rung up at hour 9 + items; first only supplies the group id and is not
    // stored, so the checkouts hold 3, 1 and 2 lines.
    for (const int items : {3, 1, 2}) {
        auto first = line(bread_, 1, 1.0, at(10, 9 + items));
        for (int i = 0; i < items; ++i) {
            auto l = line(bread_, 1, 1.0, at(10, 9 + items));
            l.saleGroupId = first.saleGroupId;
            store().insertSale(l);
        }
    }
    const Cashup c = buildCashup(store(), QDate(2026, 3, 10));
    EXPECT_EQ(c.sales, 3);
    EXPECT_EQ(c.items, 6);
    EXPECT_EQ(c.currency("USD").sales, 3);
    EXPECT_EQ(c.currency("USD").items, 6);
    ASSERT_EQ(c.cashiers.size(), 1);
    EXPECT_EQ(c.cashiers[0].sales, 3);
    EXPECT_EQ(c.cashiers[0].items, 6);
    // Six lines at $1.00 each give the cashier's $6.00.
    EXPECT_TRUE(cashupText(c, "", QDateTime()).contains("  3 sales (6 items), $6.00 (cash $6.00), 0 items voided\n"));
}

TEST_F(CashupTest, OneCashiersOwnDay) {
    trade();
    // The third argument keeps only cashier 2's lines; both voids and the ZiG cash sale belonged
    // to the other cashier.
    const Cashup c = buildCashup(store(), QDate(2026, 3, 10), 2);
    EXPECT_EQ(c.sales, 5);
    EXPECT_EQ(c.voids, 0);
    EXPECT_EQ(c.currency("ZiG").cashCents, 0);
    EXPECT_EQ(c.currency("ZAR").cashCents, 9250);
    // A single-cashier cash-up has no per-cashier breakdown and names that cashier instead.
    EXPECT_TRUE(c.cashiers.isEmpty());
    EXPECT_EQ(c.cashierName, "Cashier");
}

TEST_F(CashupTest, AnEmptyDayShowsZerosForEveryCurrency) {
    store().database();
    const Cashup c = buildCashup(store(), QDate(2026, 3, 10));
    // All three currencies are listed even when no line was sold.
    ASSERT_EQ(c.currencies.size(), 3);
    const QString text = cashupText(c, "", QDateTime(QDate(2026, 3, 10), QTime(20, 0)));
    EXPECT_TRUE(
        text.startsWith("KESTRAVA\nCash-up\n-----------------------------\nDay: 2026-03-10\n"))
        << text.toStdString();
    EXPECT_TRUE(text.contains("Expected cash: ZiG 0.00\n"));
    EXPECT_TRUE(text.contains("TOTAL: $0.00\n"));
    // Zero amounts never print with a minus sign.
    EXPECT_FALSE(text.contains("-0.00"));
}

TEST_F(CashupTest, TheTextShowsEachCurrencyWithItsDollarEquivalent) {
    trade();
    // The shop name heads the text, in capitals.
    const QString text = cashupText(buildCashup(store(), QDate(2026, 3, 10)), "Corner Shop",
                                    QDateTime(QDate(2026, 3, 10), QTime(20, 0)));
    EXPECT_TRUE(text.startsWith("CORNER SHOP\n"));
    EXPECT_TRUE(
        text.contains("ZAR\nOpening float: ZAR 0.00\nCash taken: ZAR 92.50 ($5.00)\n"
                      "EcoCash: ZAR 18.50 ($1.00)\nCredit given: ZAR 36.00 ($2.00)\n"
                      "Voided today: ZAR 0.00 ($0.00) (0 items)\nCash refunded: ZAR 0.00\n"
                      "Returns refunded: ZAR 0.00\nCash in: ZAR 0.00\nCash out: ZAR 0.00\n"
                      "Expected cash: ZAR 92.50\n"))
        << text.toStdString();
    EXPECT_TRUE(text.contains("Voided today: ZiG 156.00 ($6.00) (1 item)\n"));
    EXPECT_TRUE(text.contains("Sales: 10 (10 items)\nItems voided today: 2 ($9.00)\n"));
    EXPECT_TRUE(text.contains("Tendai\n  5 sales (5 items), $13.00 (cash $8.00), 2 items voided\n"))
        << text.toStdString();
}

TEST_F(CashupTest, TheCommandLinePrintsTheSameText) {
    trade();
    // Releases the fixture's store so the separate CLI process can use the database file.
    store_.reset();
    const QProcessEnvironment env = testing::privateCliEnvironment(dir_.filePath("home"));
    const testing::CliRun run =
        testing::runCli({"--db", dbPath(), "cashup", "--day", "2026-03-10"}, env);
    EXPECT_EQ(run.code, 0) << run.err.toStdString();
    const QString out = run.out;
    DatabaseHelper again(dbPath());
    // Reopens the file so the expected text is built from the same data the CLI read.
    const QString expected = cashupText(buildCashup(again, QDate(2026, 3, 10)), "", QDateTime());
    // Everything but the time it was printed.
    EXPECT_EQ(out.section('\n', 5), expected.section('\n', 5));
    EXPECT_TRUE(out.contains("Expected cash: ZiG 214.00"));

    const testing::CliRun floatRun = testing::runCli(
        {"--db", dbPath(), "cashup", "--day", "2026-03-10", "--float-zar", "100"}, env);
    EXPECT_EQ(floatRun.code, 0) << floatRun.err.toStdString();
    const QString floated = floatRun.out;
    EXPECT_TRUE(floated.contains("Opening float: ZAR 100.00\n")) << floated.toStdString();
    // A float of 10000 plus 9250 of cash taken gives 19250.
    EXPECT_TRUE(floated.contains("Expected cash: ZAR 192.50\n"));

    // A day not written like 2026-03-10, a float too large and a float that is not a number must
    // each make the program exit with code 2.
    for (const QStringList& bad : {QStringList{"--day", "10/03/2026"},
                                   QStringList{"--float-usd", "1e300"},
                                   QStringList{"--float-zig", "abc"}}) {
        EXPECT_EQ(testing::runCli(QStringList{"--db", dbPath(), "cashup"} + bad, env).code, 2)
            << bad.join(' ').toStdString();
    }
}

}  // namespace
}  // namespace kestrava
