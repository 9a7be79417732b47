// The one money rule: cents as written, half away from zero; typed amounts and rates.
#include "app/utils/money.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <limits>
#include <string>

namespace kestrava {
namespace {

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
    EXPECT_EQ(centsMoney(GetParam().amount).toStdString(), GetParam().shown);
}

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
    EXPECT_FALSE(centsOf(1e300));  // would overflow a 64-bit cent count
    EXPECT_EQ(toCents(1e300), 0);
    EXPECT_EQ(cashChangeCents(110, 103.6), 640);
    EXPECT_EQ(roundCents(-0.001), 0.0);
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
    if (input.ok()) {
        EXPECT_DOUBLE_EQ(input.value, GetParam().value);
    }
}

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
    EXPECT_EQ(check.error.isEmpty(), GetParam().accepted);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, RateInput,
    ::testing::Values(RateCase{"ZAR", "18.50", true}, RateCase{"ZiG", "27", true},
                      RateCase{"ZAR", "1", false}, RateCase{"ZiG", "1.00", false},
                      RateCase{"ZAR", "0", false}, RateCase{"ZAR", "-3", false},
                      RateCase{"ZAR", "abc", false}, RateCase{"ZAR", "", false},
                      RateCase{"ZAR", "1e12", false}, RateCase{"ZAR", "1.01", true}),
    [](const auto& info) {
        return readable(std::string(info.param.currency) + "_" + info.param.text);
    });

TEST(Rates, OneIsNotSetForTheSeededCurrencies) {
    const RatesMap seeded{{"USD", 1.0}, {"ZAR", 1.0}, {"ZiG", 1.0}};
    EXPECT_FALSE(usableRate(seeded, "ZAR"));
    EXPECT_FALSE(usableRate(seeded, "ZiG"));
    EXPECT_EQ(usableRate(seeded, "USD"), 1.0);
    EXPECT_FALSE(usableRate({{"ZAR", 0.0}}, "ZAR"));
    EXPECT_FALSE(usableRate({}, "ZAR"));
    EXPECT_EQ(usableRate({{"ZAR", 18.5}}, "ZAR"), 18.5);
    EXPECT_EQ(setRateFirstMessage("ZAR"), "Set the ZAR rate first");
}

}  // namespace
}  // namespace kestrava
