/*
 * Tests the ledger helpers: date text and dollar formatting, the timestamp chosen for an entry,
 * decimal parsing, and checkLedgerEntry. checkLedgerEntry turns typed fields, a rates map and
 * options into error text for each field, and gives a value holding dollars, rate, description,
 * timestamps and paid-now dollars only when every field passes. Each call is given a fixed "now"
 * on kToday, so every expected number can be worked out by hand. The last test opens a real store
 * in a temporary folder to check the rates map that the store builds from its stored rows.
 */
#include "app/utils/ledger/ledger_format.h"

#include "app/db/database_helper.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QTemporaryDir>
#include <QTime>

#include <cmath>

using namespace kestrava;

namespace {

// Builds epoch milliseconds from a local date and time, so the expected values follow the
// machine's time zone in the same way as the code under test.
std::int64_t localMs(const QDate& day, const QTime& time) {
    return QDateTime(day, time).toMSecsSinceEpoch();
}

const QDate kToday(2025, 3, 7);
// The milliseconds are non-zero, so a result equal to kNow cannot be mistaken for a time rounded
// to the second or to noon.
const std::int64_t kNow = localMs(kToday, QTime(15, 42, 10, 123));

// Only amount, currency and date are set. Description, paid now and due day keep their defaults,
// so each test sets only the fields it exercises.
LedgerEntryFields fields(const QString& amount, const QString& currency = "USD") {
    LedgerEntryFields f;
    f.amount = amount;
    f.currency = currency;
    f.entryDate = kToday;
    return f;
}

// The options of a purchase: paid now is asked and a description is required. Tests that pass {}
// have both turned off.
const LedgerEntryOptions kPurchase{.askPaidNow = true, .descriptionRequired = true};

}  // namespace

TEST(LedgerFormat, LedgerDateAndUsd) {
    EXPECT_EQ(ledgerDate(localMs(QDate(2025, 1, 5), QTime(23, 59))), "2025-01-05");
    EXPECT_EQ(ledgerDate(localMs(QDate(2025, 12, 31), QTime(0, 0))), "2025-12-31");
    // Year 999 comes out as "999", so the year is not padded to four digits.
    EXPECT_EQ(ledgerDate(localMs(QDate(999, 2, 3), QTime(12, 0))), "999-02-03");
    EXPECT_EQ(usd(3), "$3.00");
    EXPECT_EQ(usd(12.5), "$12.50");
    // A negative amount keeps its minus sign after the dollar sign rather than before it.
    EXPECT_EQ(usd(-3), "$-3.00");
    EXPECT_EQ(usd(1234.567), "$1234.57");
}

TEST(LedgerFormat, EntryTimestampIsNowForTodayAndNoonOtherwise) {
    // An entry dated today keeps now exactly, milliseconds included. Any other day, past or far
    // past, is stamped at local noon of that day.
    EXPECT_EQ(entryTimestamp(kToday, kNow), kNow);
    EXPECT_EQ(entryTimestamp(kToday.addDays(-1), kNow), localMs(kToday.addDays(-1), QTime(12, 0)));
    EXPECT_EQ(entryTimestamp(QDate(2000, 1, 1), kNow), localMs(QDate(2000, 1, 1), QTime(12, 0)));
}

TEST(LedgerFormat, ParseDecimal) {
    struct Case {
        const char* text;
        std::optional<double> value;
    };
    // Accepted forms are surrounding spaces, a leading sign, digits on only one side of the point,
    // and exponents. Rejected forms are separators, an empty string, a second point, non-finite
    // words, an exponent too large for a double, hex, a currency sign and an inner space.
    const Case cases[] = {
        {"12.5", 12.5},  {" 7 ", 7.0},     {"-5", -5.0},      {"+3", 3.0},
        {".5", 0.5},     {"2.", 2.0},      {"1e3", 1000.0},   {"1.5E-1", 0.15},
        {"1,000", {}},   {"", {}},         {"abc", {}},       {"12.5.1", {}},
        {"inf", {}},     {"NaN", {}},      {"1e999", {}},     {"0x10", {}},
        {"$5", {}},      {"5 5", {}},
    };
    for (const Case& c : cases) {
        const auto got = parseDecimal(c.text);
        // This is an ASSERT so that *c.value is only read when the parse result and the expected
        // result agree on having a value.
        ASSERT_EQ(got.has_value(), c.value.has_value()) << c.text;
        if (got) {
            EXPECT_DOUBLE_EQ(*got, *c.value) << c.text;
        }
    }
}

TEST(LedgerFormat, AmountErrors) {
    // ZiG has a usable rate and ZAR has none, so ZAR cases reach the missing-rate message.
    const RatesMap rates{{"USD", 1.0}, {"ZiG", 30.0}};
    struct Case {
        const char* amount;
        const char* currency;
        const char* error;
    };
    // Zero and negative amounts are rejected. "1e300" parses, but it is over the cap and so gets
    // its own message.
    const Case cases[] = {
        {"0", "USD", "Enter a valid amount"},
        {"-5", "USD", "Enter a valid amount"},
        {"", "USD", "Enter a valid amount"},
        {"1,000", "USD", "Enter a valid amount"},
        {"12.5", "ZAR", "Set the ZAR rate first (Rates tab)"},
        {"abc", "ZAR", "Enter a valid amount"},  // the amount is checked before the rate
        {"12.5", "ZiG", ""},
        {"1e300", "USD", "Too large: at most 1000000000"},
        {"inf", "USD", "Enter a valid amount"},
    };
    for (const Case& c : cases) {
        const auto check = checkLedgerEntry(fields(c.amount, c.currency), rates, {}, kNow);
        EXPECT_EQ(check.errors.amount, c.error) << c.amount << " " << c.currency;
        // These fields carry no other errors, so a value must come back exactly when the amount
        // error is empty.
        EXPECT_EQ(check.value.has_value(), QString(c.error).isEmpty());
    }
    // A stored rate of 0 counts as no rate.
    const auto zero = checkLedgerEntry(fields("5", "ZAR"), {{"USD", 1.0}, {"ZAR", 0.0}}, {}, kNow);
    EXPECT_EQ(zero.errors.amount, "Set the ZAR rate first (Rates tab)");
    // So does the 1.0 a new database seeds: a debt of 185 rand is not $185.
    const auto seeded = checkLedgerEntry(fields("185", "ZAR"), {{"USD", 1.0}, {"ZAR", 1.0}}, {}, kNow);
    EXPECT_EQ(seeded.errors.amount, "Set the ZAR rate first (Rates tab)");
}

TEST(LedgerFormat, ConvertsToDollarsAtTheChosenRate) {
    // 300 ZiG at 30 per dollar gives 300 / 30 = 10 dollars. The description is trimmed and
    // yesterday's date gives local noon. With no options set, no due date is made and paid now
    // stays 0.
    LedgerEntryFields f = fields("300", "ZiG");
    f.description = "  Opening balance  ";
    f.entryDate = kToday.addDays(-1);
    const auto check = checkLedgerEntry(f, {{"USD", 1.0}, {"ZiG", 30.0}}, {}, kNow);
    ASSERT_TRUE(check.value);
    EXPECT_DOUBLE_EQ(check.value->amountUsd, 10.0);
    EXPECT_EQ(check.value->currency, "ZiG");
    EXPECT_DOUBLE_EQ(check.value->rate, 30.0);
    EXPECT_EQ(check.value->description, "Opening balance");
    EXPECT_EQ(check.value->timestamp, localMs(kToday.addDays(-1), QTime(12, 0)));
    EXPECT_FALSE(check.value->dueDate);
    EXPECT_DOUBLE_EQ(check.value->paidNowUsd, 0.0);
}

TEST(LedgerFormat, UsdAlwaysUsesRateOne) {
    // Even if a USD row was stored with another value.
    const auto check = checkLedgerEntry(fields("4"), {{"USD", 2.0}}, {}, kNow);
    ASSERT_TRUE(check.value);
    EXPECT_DOUBLE_EQ(check.value->amountUsd, 4.0);
    // For USD the recorded rate is forced to 1.0, so 4 stays 4 dollars. Because the date is today,
    // the timestamp is kNow.
    EXPECT_DOUBLE_EQ(check.value->rate, 1.0);
    EXPECT_EQ(check.value->timestamp, kNow);
}

TEST(LedgerFormat, PaidNowRules) {
    const RatesMap rates{{"USD", 1.0}, {"ZAR", 20.0}};
    struct Case {
        const char* amount;
        const char* paid;
        const char* error;
        double paidUsd;
    };
    // Paid now may equal the amount but not exceed it, so 100.01 is over. Blank or whitespace-only
    // text means 0. When the amount itself is invalid, paid now has nothing to be compared with
    // and shows no error.
    const Case cases[] = {
        {"100", "100", "", 100.0},
        {"100", "0", "", 0.0},
        {"100", "", "", 0.0},
        {"100", "   ", "", 0.0},
        {"100", "100.01", "More than the purchase total", 0},
        {"100", "-1", "Enter a valid amount", 0},
        {"100", "lots", "Enter a valid amount", 0},
        {"", "50", "", 0},  // no amount to compare with; only the amount is wrong
    };
    for (const Case& c : cases) {
        LedgerEntryFields f = fields(c.amount);
        f.description = "Rice 10kg x5";
        f.paidNow = c.paid;
        const auto check = checkLedgerEntry(f, rates, kPurchase, kNow);
        EXPECT_EQ(check.errors.paidNow, c.error) << c.amount << "/" << c.paid;
        // Only cases that produce a value are checked for dollars, because error cases give no
        // value.
        if (check.value) {
            EXPECT_DOUBLE_EQ(check.value->paidNowUsd, c.paidUsd);
        }
    }
    // In rand, paid now is compared in rand and converted like the amount.
    LedgerEntryFields zar = fields("200", "ZAR");
    zar.description = "Sugar";
    zar.paidNow = "50";
    // 200 ZAR at 20 per dollar gives $10, and the 50 ZAR paid gives 50 / 20 = $2.50.
    const auto check = checkLedgerEntry(zar, rates, kPurchase, kNow);
    ASSERT_TRUE(check.value);
    EXPECT_DOUBLE_EQ(check.value->amountUsd, 10.0);
    EXPECT_DOUBLE_EQ(check.value->paidNowUsd, 2.5);
}

TEST(LedgerFormat, AllErrorsShowAtOnce) {
    LedgerEntryFields f = fields("");
    f.description = "   ";
    f.paidNow = "x";
    // One call reports every field at once. A description of only spaces counts as missing, so it
    // is trimmed before the required check.
    const auto check = checkLedgerEntry(f, {{"USD", 1.0}}, kPurchase, kNow);
    EXPECT_EQ(check.errors.description, "Required");
    EXPECT_EQ(check.errors.amount, "Enter a valid amount");
    EXPECT_EQ(check.errors.paidNow, "Enter a valid amount");
    EXPECT_FALSE(check.value);
}

TEST(LedgerFormat, PaidNowIgnoredWhenNotAsked) {
    LedgerEntryFields f = fields("10");
    f.paidNow = "500";
    // Without askPaidNow the paid-now text is not read at all, even though 500 is more than the
    // amount of 10.
    const auto check = checkLedgerEntry(f, {{"USD", 1.0}}, {}, kNow);
    ASSERT_TRUE(check.value);
    EXPECT_DOUBLE_EQ(check.value->paidNowUsd, 0.0);
}

TEST(LedgerFormat, DueDateIsLocalMidnightOfThePickedDay) {
    LedgerEntryFields f = fields("10");
    f.dueDay = kToday.addDays(7);
    // The due day is only used when askDueDate is set. It is stored as local midnight of that day,
    // not noon as entry dates are.
    const auto check = checkLedgerEntry(f, {{"USD", 1.0}}, {.askDueDate = true}, kNow);
    ASSERT_TRUE(check.value);
    ASSERT_TRUE(check.value->dueDate);
    EXPECT_EQ(*check.value->dueDate, localMs(kToday.addDays(7), QTime(0, 0)));
}

TEST(LedgerRates, LoadRatesStartsWithDollarAndAddsStoredRows) {
    QTemporaryDir dir;
    // The store gets a temporary file and a clock that always returns kNow, so any time it records
    // is fixed.
    DatabaseHelper db(dir.filePath("kestrava.db"), [] { return kNow; });
    auto store = [&]() -> DatabaseHelper& { return db; };
    const RatesMap before = store().ratesMap();
    // A brand new database already has USD at 1.0 before any rate has been set.
    EXPECT_DOUBLE_EQ(before.value("USD"), 1.0);
    store().setRate("ZAR", 18.5);
    store().setRate("ZiG", 27.0);
    const RatesMap rates = store().ratesMap();
    EXPECT_DOUBLE_EQ(rates.value("USD"), 1.0);
    EXPECT_DOUBLE_EQ(rates.value("ZAR"), 18.5);
    EXPECT_DOUBLE_EQ(rates.value("ZiG"), 27.0);
    // In ratesFromRows a stored USD row replaces the starting 1.0, so the map holds 0.5 here.
    // checkLedgerEntry still uses 1.0 for USD.
    EXPECT_EQ(ratesFromRows({{"USD", 0.5, 0}}).value("USD"), 0.5);
}
