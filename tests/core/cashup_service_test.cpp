#include "journal_fixture.h"

#include "app/services/cashup_service.h"

#include <QDateTime>
#include <QProcess>

namespace kestrava {
namespace {

class CashupTest : public testing::SalesStoreTest {
  protected:
    static std::int64_t at(int day, int hour, int minute = 0) {
        return QDateTime(QDate(2026, 3, day), QTime(hour, minute)).toMSecsSinceEpoch();
    }
    void sell(double usd, const QString& currency, double rate, const QString& code,
              std::int64_t when, std::int64_t cashier = 2, const char* uuid = nullptr) {
        auto r = line(bread_, 1, usd, when, currency, rate, code, cashier);
        if (uuid) r.saleUuid = QString::fromLatin1(uuid);
        store().insertSale(r);
    }

    // 10 March: the three currencies, each paid three ways, two cashiers, two voids, and
    // lines on the days either side that must not count.
    void trade() {
        const std::int64_t second = store().createCashier("Tendai", "1234")->id.value();
        sell(10.0, "USD", 1.0, "CASH", at(10, 8));
        sell(2.5, "USD", 1.0, "MP240310.1", at(10, 9));
        sell(4.0, "USD", 1.0, "CREDIT", at(10, 10), second);
        sell(3.0, "USD", 1.0, "CASH", at(10, 11), second, "void-usd");
        sell(5.0, "ZAR", 18.5, "CASH", at(10, 12));
        sell(1.0, "ZAR", 18.5, "MP240310.2", at(10, 13), second);
        sell(2.0, "ZAR", 18.0, "CREDIT", at(10, 14));
        sell(8.0, "ZiG", 26.75, "CASH", at(10, 15), second);
        sell(0.5, "ZiG", 26.75, "MP240310.3", at(10, 16));
        sell(6.0, "ZiG", 26.0, "CREDIT", at(10, 17), second, "void-zig");
        sell(100.0, "USD", 1.0, "CASH", at(9, 23, 59));
        sell(100.0, "USD", 1.0, "CASH", at(11, 0, 0));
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

    const CurrencyCashup& usd = c.currency("USD");
    EXPECT_DOUBLE_EQ(usd.cash, 10.0);
    EXPECT_DOUBLE_EQ(usd.ecocash, 2.5);
    EXPECT_DOUBLE_EQ(usd.credit, 4.0);
    EXPECT_DOUBLE_EQ(usd.voided, 3.0);
    EXPECT_EQ(usd.sales, 3);
    EXPECT_EQ(usd.voids, 1);

    const CurrencyCashup& zar = c.currency("ZAR");
    EXPECT_DOUBLE_EQ(zar.cash, 92.5);
    EXPECT_DOUBLE_EQ(zar.cashUsd, 5.0);
    EXPECT_DOUBLE_EQ(zar.ecocash, 18.5);
    EXPECT_DOUBLE_EQ(zar.credit, 36.0) << "each line at its own rate";
    EXPECT_DOUBLE_EQ(zar.expectedCash(), 92.5);
    EXPECT_EQ(zar.voids, 0);

    const CurrencyCashup& zig = c.currency("ZiG");
    EXPECT_DOUBLE_EQ(zig.cash, 214.0);
    EXPECT_DOUBLE_EQ(zig.ecocash, 13.375);
    EXPECT_DOUBLE_EQ(zig.credit, 0.0);
    EXPECT_DOUBLE_EQ(zig.voided, 156.0);
    EXPECT_DOUBLE_EQ(zig.voidedUsd, 6.0);

    EXPECT_EQ(c.sales, 8);
    EXPECT_EQ(c.voids, 2);
    EXPECT_DOUBLE_EQ(c.totalUsd, 10 + 2.5 + 4 + 5 + 1 + 2 + 8 + 0.5);
    EXPECT_DOUBLE_EQ(c.voidedUsd, 9.0);

    ASSERT_EQ(c.cashiers.size(), 2);
    EXPECT_EQ(c.cashiers[0].name, "Cashier");
    EXPECT_EQ(c.cashiers[0].sales, 5);
    EXPECT_DOUBLE_EQ(c.cashiers[0].cashUsd, 15.0);
    EXPECT_EQ(c.cashiers[1].name, "Tendai");
    EXPECT_EQ(c.cashiers[1].sales, 3);
    EXPECT_EQ(c.cashiers[1].voids, 2);
    EXPECT_DOUBLE_EQ(c.cashiers[1].totalUsd, 13.0);
}

TEST_F(CashupTest, OneCashiersOwnDay) {
    trade();
    const Cashup c = buildCashup(store(), QDate(2026, 3, 10), 2);
    EXPECT_EQ(c.sales, 5);
    EXPECT_EQ(c.voids, 0);
    EXPECT_DOUBLE_EQ(c.currency("ZiG").cash, 0.0);
    EXPECT_DOUBLE_EQ(c.currency("ZAR").cash, 92.5);
    EXPECT_TRUE(c.cashiers.isEmpty());
    EXPECT_EQ(c.cashierName, "Cashier");
}

TEST_F(CashupTest, AnEmptyDayShowsZerosForEveryCurrency) {
    store().database();
    const Cashup c = buildCashup(store(), QDate(2026, 3, 10));
    ASSERT_EQ(c.currencies.size(), 3);
    const QString text = cashupText(c, "", QDateTime(QDate(2026, 3, 10), QTime(20, 0)));
    EXPECT_TRUE(
        text.startsWith("KESTRAVA\nCash-up\n-----------------------------\nDay: 2026-03-10\n"))
        << text.toStdString();
    EXPECT_TRUE(text.contains("Expected cash: ZiG 0.00\n"));
    EXPECT_TRUE(text.contains("TOTAL: $0.00\n"));
    EXPECT_FALSE(text.contains("-0.00"));
}

TEST_F(CashupTest, TheTextShowsEachCurrencyWithItsDollarEquivalent) {
    trade();
    const QString text = cashupText(buildCashup(store(), QDate(2026, 3, 10)), "Corner Shop",
                                    QDateTime(QDate(2026, 3, 10), QTime(20, 0)));
    EXPECT_TRUE(text.startsWith("CORNER SHOP\n"));
    EXPECT_TRUE(
        text.contains("ZAR\nCash taken: ZAR 92.50 ($5.00)\nEcoCash: ZAR 18.50 ($1.00)\n"
                      "Credit given: ZAR 36.00 ($2.00)\nVoided: ZAR 0.00 ($0.00) (0)\n"
                      "Expected cash: ZAR 92.50\n"))
        << text.toStdString();
    EXPECT_TRUE(text.contains("Voided: ZiG 156.00 ($6.00) (1)\n"));
    EXPECT_TRUE(text.contains("Tendai\n  3 sales, $13.00 (cash $8.00), 2 voids\n"))
        << text.toStdString();
}

TEST_F(CashupTest, TheCommandLinePrintsTheSameText) {
    trade();
    store_.reset();
    QProcess p;
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", dir_.path());
    env.insert("XDG_CONFIG_HOME", dir_.filePath(".config"));
    p.setProcessEnvironment(env);
    p.start(KESTRAVA_CLI_PATH, {"--db", dbPath(), "cashup", "--day", "2026-03-10"});
    ASSERT_TRUE(p.waitForFinished(60'000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    DatabaseHelper again(dbPath());
    const QString expected = cashupText(buildCashup(again, QDate(2026, 3, 10)), "", QDateTime());
    // Everything but the time it was printed.
    EXPECT_EQ(out.section('\n', 5), expected.section('\n', 5));
    EXPECT_TRUE(out.contains("Expected cash: ZiG 214.00"));

    p.start(KESTRAVA_CLI_PATH, {"--db", dbPath(), "cashup", "--day", "10/03/2026"});
    ASSERT_TRUE(p.waitForFinished(60'000));
    EXPECT_EQ(p.exitCode(), 2);
}

}  // namespace
}  // namespace kestrava
