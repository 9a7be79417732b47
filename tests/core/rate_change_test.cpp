// The question asked before a rate far from the one it replaces is saved.
#include "app/services/rate_change.h"

#include <gtest/gtest.h>

namespace kestrava {
namespace {

struct RateCase {
    const char* name;
    const char* currency;
    double rate;
    double replaced;       // 1.0: the seed, no rate set before
    const char* question;  // empty: saved without asking
};
void PrintTo(const RateCase& c, std::ostream* os) {
    *os << c.name;
}

class UnusualRate : public ::testing::TestWithParam<RateCase> {};

TEST_P(UnusualRate, IsAskedAboutOnlyFarFromTheRateItReplaces) {
    const RateCase& c = GetParam();
    const auto question = unusualRateQuestion(QString::fromLatin1(c.currency), c.rate, c.replaced);
    EXPECT_EQ(question.value_or(QString()), QString::fromUtf8(c.question));
}

INSTANTIATE_TEST_SUITE_P(
    Rates, UnusualRate,
    ::testing::Values(
        RateCase{"ASlippedDecimalPoint", "ZAR", 1845, 18.45,
                 "ZAR 1845.00 per US dollar? The last rate was 18.45."},
        RateCase{"OneSlippedTheOtherWay", "ZiG", 2.68, 26.8,
                 "ZiG 2.68 per US dollar? The last rate was 26.80."},
        RateCase{"JustOverTwice", "ZAR", 36.91, 18.45,
                 "ZAR 36.91 per US dollar? The last rate was 18.45."},
        RateCase{"ExactlyTwice", "ZAR", 36.9, 18.45, ""},
        RateCase{"ExactlyHalf", "ZiG", 13.4, 26.8, ""},
        RateCase{"JustUnderHalf", "ZiG", 13.39, 26.8,
                 "ZiG 13.39 per US dollar? The last rate was 26.80."},
        RateCase{"AnOrdinaryMove", "ZAR", 18.7, 18.45, ""},
        // A real rate below 1 is a rate set before, not the seed.
        RateCase{"AfterARateBelowOne", "ZiG", 0.9, 0.5, ""},
        // A first rate against the example (ZAR 18.50, ZiG 26.80), by a factor of ten.
        RateCase{"FirstRateNearTheExample", "ZAR", 17.9, 1.0, ""},
        RateCase{"FirstRateAtTenTimes", "ZAR", 185, 1.0, ""},
        RateCase{"FirstRateOverTenTimes", "ZAR", 185.01, 1.0,
                 "ZAR 185.01 per US dollar? No rate was set before, and the example rate is "
                 "18.50."},
        RateCase{"FirstRateUnderATenth", "ZiG", 2.67, 0.0,
                 "ZiG 2.67 per US dollar? No rate was set before, and the example rate is "
                 "26.80."}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kestrava
