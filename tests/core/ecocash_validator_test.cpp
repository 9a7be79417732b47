/*
 * Checks EcoCashValidator: normalize trims surrounding whitespace and upper-cases, and the table
 * shows isValidFormat accepting MP, exactly six digits, a full stop and four letters or digits,
 * even when typed in lower case with spaces around, and refusing every other shape.
 */
#include "app/utils/ecocash_validator.h"

#include <gtest/gtest.h>

using namespace kestrava;

TEST(EcoCashValidator, NormalizeTrimsAndUpperCases) {
    EXPECT_EQ(EcoCashValidator::normalize("  mp260813.ab12 \n"), "MP260813.AB12");
}

TEST(EcoCashValidator, Formats) {
    struct Case {
        const char* code;
        bool valid;
    };
    const Case cases[] = {
        {"MP260813.AB12", true},
        {" mp260813.ab12 ", true},  // typed in lower case with spaces around
        {"MP000000.0000", true},
        {"MP26081.AB12", false},    // five digits
        {"MP2608130.AB12", false},  // seven digits
        {"MP260813-AB12", false},   // dash for the full stop
        {"MP260813AB12", false},
        {"MP260813.AB1", false},
        {"MP260813.AB123", false},
        {"MP260813.AB_2", false},
        {"XP260813.AB12", false},
        {"MP 260813.AB12", false},
        {"MP260813.AB12\nMP260813.AB12", false},
        {"MP２60813.AB12", false},  // full-width digit
        {"", false},
    };
    // Codes are read as UTF-8, so the full-width digit arrives as one non-ASCII character and must
    // fail.
    for (const Case& c : cases)
        EXPECT_EQ(EcoCashValidator::isValidFormat(QString::fromUtf8(c.code)), c.valid) << c.code;
}
