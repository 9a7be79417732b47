// A checkout's charge read back from its lines: shown line by line, and given back by voids.
#include "app/services/checkout_charge.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kestrava {
namespace {

SaleRecord line(double usd, double rate, std::optional<std::int64_t> voidedAt = std::nullopt) {
    SaleRecord r;
    r.totalUsdEquiv = usd;
    r.rateAtSale = rate;
    r.timestamp = 1'000;
    r.voided = voidedAt.has_value();
    r.voidedAt = voidedAt;
    return r;
}

std::int64_t sum(const QList<ChargeCents>& cents) {
    std::int64_t total = 0;
    for (const ChargeCents& c : cents) total += c.value();
    return total;
}

// Listed one by one, the lines add up to what the checkout was charged, not to the sum of
// each line rounded on its own.
TEST(CheckoutCharge, LinesShownOneByOneAddUpToTheCharge) {
    const QList<SaleRecord> lines{line(0.6, 18.35), line(0.7, 18.35)};
    EXPECT_EQ(soldCharge(lines).cents(), 2386);
    EXPECT_EQ(soldShares(lines), (QList<ChargeCents>{1101, 1285}));

    // Ten lines of $0.333 at 18.35: each 6.11 alone (61.10 in all), 61.11 charged.
    const QList<SaleRecord> thirds(10, line(0.333, 18.35));
    EXPECT_EQ(soldCharge(thirds).cents(), 6111);
    EXPECT_EQ(sum(soldShares(thirds)), 6111);
}

// Both halves of a two-line cash sale voided give back exactly what was taken, not the two
// halves each rounded up.
TEST(CheckoutCharge, AWholeCheckoutVoidedGivesBackExactlyItsCharge) {
    const QList<SaleRecord> lines{line(0.5, 18.35, 5'000), line(0.5, 18.35, 6'000)};
    EXPECT_EQ(soldCharge(lines).cents(), 1835);
    EXPECT_EQ(remainingCharge(lines).cents(), 0);
    const QList<ChargeCents> refunds = voidRefunds(lines);
    EXPECT_EQ(refunds, (QList<ChargeCents>{917, 918}));
    EXPECT_EQ(sum(refunds), 1835);
}

// Each void gives back the difference it made, in the order the voids were made: the line
// stored last but voided first gives back what was taken off first.
TEST(CheckoutCharge, VoidsGiveBackTheDifferenceInTheOrderTheyWereMade) {
    QList<SaleRecord> lines{line(0.5, 18.35, 9'000), line(0.5, 18.35, 7'000),
                            line(0.333, 18.35)};
    // 1.333 x 18.35 = 24.46; 0.833 x 18.35 = 15.29; 0.333 x 18.35 = 6.11.
    EXPECT_EQ(voidRefunds(lines), (QList<ChargeCents>{918, 917, 0}));
    EXPECT_EQ(remainingCharge(lines).cents(), 611);

    // A void from a file older than void times counts first, at its sale's time.
    lines[0].voidedAt.reset();
    EXPECT_EQ(voidRefunds(lines), (QList<ChargeCents>{917, 918, 0}));
}

// A history card: the lines that remain add up to the card's total, a voided line shows what
// its void gave back, and all of them to what was charged at the sale.
TEST(CheckoutCharge, ACardsLinesAddUpToWhatRemainsAndWhatWasGivenBack) {
    const QList<SaleRecord> lines{line(0.333, 18.35), line(0.5, 18.35, 5'000),
                                  line(0.333, 18.35), line(0.333, 18.35)};
    const QList<ChargeCents> shown = shownShares(lines);
    ASSERT_EQ(shown.size(), 4);
    EXPECT_EQ(shown[0].value() + shown[2].value() + shown[3].value(),
              remainingCharge(lines).cents().value());
    EXPECT_EQ(shown[1], voidRefunds(lines)[1]);
    EXPECT_EQ(sum(shown), soldCharge(lines).cents().value());
}

TEST(CheckoutCharge, AnAmountThatIsNotANumberShowsNoFigure) {
    const QList<SaleRecord> lines{line(1.0, 18.5), line(std::nan(""), 18.5)};
    EXPECT_FALSE(soldCharge(lines).cents());
    EXPECT_EQ(chargeText("ZAR", soldCharge(lines).cents()), "ZAR not a number");
    EXPECT_EQ(soldShares(lines)[0], 1850);
    EXPECT_FALSE(soldShares(lines)[1]);
    EXPECT_EQ(chargeText("ZAR", 2386), "ZAR 23.86");
}

}  // namespace
}  // namespace kestrava
