// The one money rule: cents as written, half away from zero; typed amounts and rates.
#include "app/utils/money.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace kestrava {
namespace {

// Turns case text into a name gtest accepts by replacing every non-alphanumeric character, so "
// 12.50 " becomes "_12_50_".
std::string readable(std::string text) {
    for (char& c : text)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return text;
}

struct CentsCase {
    const char* name;
    double amount;
    const char* shown;
};

void PrintTo(const CentsCase& c, std::ostream* os) {
    *os << c.name;
}

class MoneyText : public ::testing::TestWithParam<CentsCase> {};

// Every place that shows money goes through this one rule, so one table pins it.
TEST_P(MoneyText, RoundsAsWrittenHalfAwayFromZero) {
    // centsMoney returns a QString. It is compared as a std::string so a failure prints readable
    // text.
    EXPECT_EQ(centsMoney(GetParam().amount).toStdString(), GetParam().shown);
}

// Amounts stored as doubles slightly below a written half cent still round up (1.005 gives
// "1.01"), and negatives round away from zero. A tiny negative shows "0.00" with no minus sign.
// Values that are non-finite or too large to count in cents show "not a number".
INSTANTIATE_TEST_SUITE_P(
    Amounts, MoneyText,
    ::testing::Values(
        // Each of these doubles lies a hair below the half cent it was written as.
        CentsCase{"HalfCentBelowInBinary", 0.285, "0.29"},
        CentsCase{"OnePointOhOhFive", 1.005, "1.01"},
        CentsCase{"NegativeHalfCent", -1.005, "-1.01"}, CentsCase{"TwoSixSevenFive", 2.675, "2.68"},
        CentsCase{"LargeHalfCent", 1234567.005, "1234567.01"},
        CentsCase{"JustBelowHalf", 0.2849, "0.28"}, CentsCase{"SumNoise", 3 * 1.10, "3.30"},
        CentsCase{"TinyNegativeIsZero", -0.004, "0.00"}, CentsCase{"Zero", 0.0, "0.00"},
        CentsCase{"Whole", 980, "980.00"}, CentsCase{"TinyPositive", 0.0004, "0.00"},
        CentsCase{"HalfOfACent", 0.005, "0.01"}, CentsCase{"Billion", 1e9, "1000000000.00"},
        CentsCase{"Infinity", std::numeric_limits<double>::infinity(), "not a number"},
        CentsCase{"NaN", std::numeric_limits<double>::quiet_NaN(), "not a number"},
        CentsCase{"BeyondCents", 1e300, "not a number"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Money, TextFormsNeverShowAFigureForANonFiniteAmount) {
    EXPECT_EQ(usd(12.5), "$12.50");
    EXPECT_EQ(usd(-3), "$-3.00");
    EXPECT_EQ(moneyWithCode("ZAR", 103.6), "ZAR 103.60");
    EXPECT_EQ(usd(std::numeric_limits<double>::infinity()), "not a number");
    // toCents turns the same out-of-range amount into 0, where centsOf gives no value.
    EXPECT_FALSE(centsOf(1e300));  // would overflow a 64-bit cent count
    EXPECT_EQ(toCents(1e300), 0);
    // 110 tendered for 103.6 gives 6.40 in change, which is 640 cents.
    EXPECT_EQ(cashChangeCents(110, 103.6), 640);
    EXPECT_EQ(roundCents(-0.001), 0.0);
    // The rounded result is positive zero, so it never prints as "-0".
    EXPECT_FALSE(std::signbit(roundCents(-0.001)));
}

struct InputCase {
    const char* text;
    MoneyInputError error;
    double value;
};

void PrintTo(const InputCase& c, std::ostream* os) {
    *os << c.text;
}

class TypedMoney : public ::testing::TestWithParam<InputCase> {};

TEST_P(TypedMoney, TakesFiniteAmountsUpToTheCap) {
    const MoneyInput input = parseMoneyInput(QString::fromUtf8(GetParam().text));
    EXPECT_EQ(input.error, GetParam().error);
    // The value is only compared when parsing succeeded.
    if (input.ok()) {
        EXPECT_DOUBLE_EQ(input.value, GetParam().value);
    }
}

// The cap of 1000000000 is inclusive: 1e9 is accepted and 1000000000.01 is not. 1e400, beyond
// double range, is reported as TooLarge rather than NotANumber. Zero is accepted here, and text of
// only spaces is Empty.
INSTANTIATE_TEST_SUITE_P(Texts, TypedMoney,
                         ::testing::Values(InputCase{" 12.50 ", MoneyInputError::None, 12.5},
                                           InputCase{"0", MoneyInputError::None, 0},
                                           InputCase{"1000000000", MoneyInputError::None, 1e9},
                                           InputCase{"1000000000.01", MoneyInputError::TooLarge, 0},
                                           InputCase{"1e300", MoneyInputError::TooLarge, 0},
                                           InputCase{"1e400", MoneyInputError::TooLarge, 0},
                                           InputCase{"-5", MoneyInputError::Negative, 0},
                                           InputCase{"inf", MoneyInputError::NotANumber, 0},
                                           InputCase{"nan", MoneyInputError::NotANumber, 0},
                                           InputCase{"1,000", MoneyInputError::NotANumber, 0},
                                           InputCase{"  ", MoneyInputError::Empty, 0}),
                         [](const auto& info) { return readable(info.param.text); });

struct RateCase {
    const char* currency;
    const char* text;
    bool accepted;
};

void PrintTo(const RateCase& c, std::ostream* os) {
    *os << c.currency << ' ' << c.text;
}

class RateInput : public ::testing::TestWithParam<RateCase> {};

TEST_P(RateInput, AcceptsOnlyARealRateAndSaysWhyNot) {
    const RateInputCheck check = checkRateInput(GetParam().currency, GetParam().text);
    EXPECT_EQ(check.value.has_value(), GetParam().accepted);
    // A rate is accepted exactly when there is no error text.
    EXPECT_EQ(check.error.isEmpty(), GetParam().accepted);
}

// Exactly 1, whether written "1" or "1.00", is rejected as the untouched seed, while 1.01 is
// accepted. Zero, negatives, words, empty text and 1e12 are rejected.
INSTANTIATE_TEST_SUITE_P(
    Texts, RateInput,
    ::testing::Values(RateCase{"ZAR", "18.50", true}, RateCase{"ZiG", "27", true},
                      RateCase{"ZAR", "1", false}, RateCase{"ZiG", "1.00", false},
                      RateCase{"ZAR", "0", false}, RateCase{"ZAR", "-3", false},
                      RateCase{"ZAR", "abc", false}, RateCase{"ZAR", "", false},
                      RateCase{"ZAR", "1e12", false}, RateCase{"ZAR", "1.01", true},
                      // Below 1 is a real rate (a currency worth more than a dollar); only
                      // exactly 1 is the untouched seed.
                      RateCase{"ZAR", "0.5", true}, RateCase{"ZiG", "0.5", true},
                      RateCase{"ZiG", "0.999", true}),
    [](const auto& info) {
        return readable(std::string(info.param.currency) + "_" + info.param.text);
    });

// usableRate gives USD at 1.0. Other currencies get no rate when their rate is 1.0, 0 or absent,
// and any other positive rate is returned as stored.
TEST(Rates, OneIsNotSetForTheSeededCurrencies) {
    const RatesMap seeded{{"USD", 1.0}, {"ZAR", 1.0}, {"ZiG", 1.0}};
    EXPECT_FALSE(usableRate(seeded, "ZAR"));
    EXPECT_FALSE(usableRate(seeded, "ZiG"));
    EXPECT_EQ(usableRate(seeded, "USD"), 1.0);
    EXPECT_FALSE(usableRate({{"ZAR", 0.0}}, "ZAR"));
    EXPECT_FALSE(usableRate({}, "ZAR"));
    EXPECT_EQ(usableRate({{"ZAR", 18.5}}, "ZAR"), 18.5);
    EXPECT_EQ(usableRate({{"ZAR", 0.5}}, "ZAR"), 0.5);
    EXPECT_EQ(usableRate({{"ZiG", 0.5}}, "ZiG"), 0.5);
    EXPECT_TRUE(rateIsSet("ZiG", 0.5));
    EXPECT_FALSE(rateIsSet("ZiG", 1.0));
    EXPECT_EQ(setRateFirstMessage("ZAR"), "Set the ZAR rate first");
}

// --- a checkout's charge ---

struct ChargeCase {
    const char* name;
    std::vector<double> usd;
    double rate;
    std::optional<std::int64_t> cents;
};

void PrintTo(const ChargeCase& c, std::ostream* os) {
    *os << c.name;
}

class Charge : public ::testing::TestWithParam<ChargeCase> {};

// The lines' dollars as written, added exactly, times the rate, rounded once: in any order.
TEST_P(Charge, IsTheExactSumAtTheRateRoundedOnceInAnyOrder) {
    std::vector<double> usd = GetParam().usd;
    // Sorting first lets next_permutation visit every order exactly once. With at most four lines,
    // that is 24 orders.
    std::sort(usd.begin(), usd.end());
    do {
        EXPECT_EQ(chargeCents(usd, GetParam().rate), GetParam().cents);
    } while (std::next_permutation(usd.begin(), usd.end()));
}

// 0.5 + 0.5 = 1.00, and 1.00 x 18.35 gives 1835, where two halves of 9.175 rounded separately
// would give 1836. 1.25 x 18.5 = 23.125 gives 2313. 3.90 x 27 = 105.30 gives 10530. 1e13 x 1e9
// dollars is far beyond what a 64-bit cent count can hold, so no charge is given.
INSTANTIATE_TEST_SUITE_P(
    Carts, Charge,
    ::testing::Values(
        // 1.30 x 18.35 = 23.855 exactly: 23.86. Added as doubles, 0.6 + 0.7 lies below 1.3 and
        // the product below the half cent.
        ChargeCase{"SixtyAndSeventyCentsAtZar1835", {0.6, 0.7}, 18.35, 2386},
        // One charge for the checkout, not two rounded halves (9.175 + 9.175).
        ChargeCase{"TwoHalfDollarsAtZar1835", {0.5, 0.5}, 18.35, 1835},
        ChargeCase{"OneHalfDollarAtZar1835", {0.5}, 18.35, 918},
        ChargeCase{"ExactHalfCentGoesUp", {1.25}, 18.5, 2313},
        ChargeCase{"TwoEighthsOfADollar", {0.125, 0.125}, 1.0, 25},
        // Three tenths summed as doubles is 0.6000000000000001 one way, 0.6 another.
        ChargeCase{"ThreeLinesOfDollarNoise", {0.1, 0.2, 0.3, 3 * 1.10}, 27.0, 10530},
        ChargeCase{"NegativeHalfCentAwayFromZero", {-1.005}, 1.0, -101},
        ChargeCase{"NoLines", {}, 18.5, 0},
        ChargeCase{"ANonFiniteLine", {1.0, std::numeric_limits<double>::quiet_NaN()}, 1.0,
                   std::nullopt},
        ChargeCase{"ANonFiniteRate", {1.0}, std::numeric_limits<double>::infinity(),
                   std::nullopt},
        ChargeCase{"TooLargeToCount", {1e13}, 1e9, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// Carts of many lines, shuffled: the charge never moves, and one line charges what the money
// rule shows for its amount times the rate.
TEST(Charge, ManyCartsGiveOneChargeWhateverTheOrder) {
    // The fixed seed makes every run draw the same carts, so a failure can be repeated.
    std::mt19937 random(26);
    std::uniform_int_distribution<int> cents(1, 250'000), quantity(1, 7), lines(2, 9);
    for (int cart = 0; cart < 2000; ++cart) {
        std::vector<double> usd;
        for (int i = lines(random); i > 0; --i)
            usd.push_back(cents(random) / 100.0 * quantity(random));
        const auto charged = chargeCents(usd, 18.35);
        ASSERT_TRUE(charged);
        std::shuffle(usd.begin(), usd.end(), random);
        ASSERT_EQ(chargeCents(usd, 18.35), charged);
        std::reverse(usd.begin(), usd.end());
        ASSERT_EQ(chargeCents(usd, 18.35), charged);
    }
    for (double amount : {0.285, 1.005, 2.675, 3 * 1.10, 12.913})
        EXPECT_EQ(chargeCents({amount}, 1.0), centsOf(amount)) << amount;
}

TEST(Charge, TakingBackALineLeavesTheChargeOfTheRest) {
    // CheckoutCharge keeps a running total at one rate. add and takeBack return the object, so
    // calls can be chained.
    CheckoutCharge charge(18.35);
    charge.add(0.6).add(0.7).add(2.25);
    EXPECT_EQ(charge.cents(), chargeCents({0.6, 0.7, 2.25}, 18.35));
    // usdCents is the dollars before the rate is applied: 0.6 + 0.7 + 2.25 = 3.55, which is 355
    // cents.
    EXPECT_EQ(charge.usdCents(), 355);
    charge.takeBack(0.7);
    EXPECT_EQ(charge.cents(), chargeCents({0.6, 2.25}, 18.35));
    charge.takeBack(0.6).takeBack(2.25);
    EXPECT_EQ(charge.cents(), 0);
}

TEST(Charge, TheRateIsPrintedAsItWasSet) {
    // A rate keeps at least two decimals and every further decimal it was set with, so 27 shows as
    // "27.00" and 26.7512 stays as it is.
    EXPECT_EQ(rateText(18.45), "18.45");
    EXPECT_EQ(rateText(27), "27.00");
    EXPECT_EQ(rateText(26.7512), "26.7512");
    EXPECT_EQ(rateText(0.5), "0.50");
    EXPECT_EQ(rateText(std::numeric_limits<double>::quiet_NaN()), "not a number");
}

}  // namespace
}  // namespace kestrava
