/*
 * Tests the JSON text helpers that the program writes stored text with. It covers how formatReal
 * renders doubles: a trailing ".0" on whole numbers, plain digits from 1e-6 up to 1e20, exponent
 * form below that and from 1e21, an error on NaN and infinities, and text that reads back exactly.
 * It also covers which characters appendJsonString escapes, and JsonWriter's compact output.
 */
#include "app/utils/json_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using kestrava::appendJsonString;
using kestrava::formatReal;
using kestrava::JsonWriter;

namespace {

// One case: a double and the exact bytes formatReal must give for it.
struct RealCase {
    double value;
    const char* text;
};
// Test names and failure messages show the case, not its bytes.
void PrintTo(const RealCase& c, std::ostream* os) { *os << c.text; }

class FormatRealTest : public ::testing::TestWithParam<RealCase> {};

// The bytes must match exactly, so an extra digit or a missing ".0" fails.
TEST_P(FormatRealTest, WritesTheStoredForm) {
    EXPECT_EQ(formatReal(GetParam().value), QByteArray(GetParam().text));
}

// Each case is named by the lambda from its expected text, so two cases with the same text would
// produce the same test name.
INSTANTIATE_TEST_SUITE_P(
    Cases, FormatRealTest,
    ::testing::Values(RealCase{1.0, "1.0"}, RealCase{2.5, "2.5"}, RealCase{0.0, "0.0"},
                      RealCase{-2.5, "-2.5"}, RealCase{100.0, "100.0"}, RealCase{18.5, "18.5"},
                      RealCase{0.1, "0.1"}, RealCase{0.1 + 0.2, "0.30000000000000004"},
                      RealCase{5.6, "5.6"}, RealCase{1234.5678, "1234.5678"},
                      RealCase{1e-6, "0.000001"}, RealCase{1.5e-6, "0.0000015"},
                      RealCase{1e-7, "1e-7"}, RealCase{1.5e-7, "1.5e-7"},
                      RealCase{1.23e-18, "1.23e-18"}, RealCase{1e20, "100000000000000000000.0"},
                      RealCase{1.2345e20, "123450000000000000000.0"}, RealCase{1e21, "1e+21"},
                      RealCase{1.5e21, "1.5e+21"}, RealCase{-1e21, "-1e+21"},
                      RealCase{1.7976931348623157e308, "1.7976931348623157e+308"},
                      RealCase{5e-324, "5e-324"}, RealCase{123456789.0, "123456789.0"}),
    [](const ::testing::TestParamInfo<RealCase>& info) {
        // The expected text in identifier form: "-1e+21" -> "minus1e21", "2.5" -> "2p5".
        std::string name;
        // '.' becomes 'p', '-' becomes "minus" and '+' is dropped, so "1.5e+21" names the case
        // "1p5e21" and "5e-324" names it "5eminus324".
        for (const char* c = info.param.text; *c; ++c) {
            if (*c == '.') name += 'p';
            else if (*c == '-') name += "minus";
            else if (*c != '+') name += *c;
        }
        return name;
    });

TEST(FormatReal, RefusesNonFiniteValues) {
    EXPECT_THROW(formatReal(std::nan("")), std::domain_error);
    EXPECT_THROW(formatReal(std::numeric_limits<double>::infinity()), std::domain_error);
    EXPECT_THROW(formatReal(-std::numeric_limits<double>::infinity()), std::domain_error);
}

// The text must parse back to the identical double, not a close one, so formatReal has to write
// enough digits for values such as 1.0 / 3.0.
TEST(FormatReal, EveryTextReadsBackToTheSameDouble) {
    for (double v : {0.1, 1.0 / 3.0, 2.0 / 3.0 * 1e-9, 123.456e15, 9.999999e20, 0.000001234})
        EXPECT_EQ(std::stod(formatReal(v).toStdString()), v) << v;
}

TEST(JsonString, EscapesOnlyQuoteBackslashAndControlCharacters) {
    QByteArray out;
    appendJsonString(out, QString::fromUtf8("a\"b\\c/d\b\t\n\f\r\x01\x1f\xc3\xa9\xe2\x82\xac"));
    EXPECT_EQ(out, QByteArray("\"a\\\"b\\\\c/d\\b\\t\\n\\f\\r\\u0001\\u001f\xc3\xa9\xe2\x82\xac\""));
}

TEST(JsonWriter, WritesCompactObjectsInMemberOrder) {
    JsonWriter w;
    // Each call returns the writer so calls chain; the writer places the commas itself, keeps keys
    // in call order (b before a) and writes an empty object as {}.
    w.beginObject()
        .key("b").value(std::int64_t{2})
        .key("a").beginArray().value(1.0).value("x").null().endArray()
        .key("c").beginObject().endObject()
        .endObject();
    EXPECT_EQ(w.text(), QByteArray(R"({"b":2,"a":[1.0,"x",null],"c":{}})"));
}

}  // namespace
