#pragma once

#include <QMap>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace kestrava {

// The one money rule. Amounts are stored and computed as unrounded doubles; they become whole
// cents only to be shown, compared with cash handed over, or summed as cash. A cent is decided
// on the amount as a person reads it (the shortest decimal that gives the double back), half
// away from zero: 0.285 is 0.29 and 1.005 is 1.01, although both doubles lie a hair below.

// The amount in cents; none for a non-finite amount or one too large to count in cents.
std::optional<std::int64_t> centsOf(double amount);
// centsOf, or 0 where there is none. Only for amounts already known to be money.
std::int64_t toCents(double amount);
// The amount rounded to whole cents, never -0; the amount itself when it has no cents.
double roundCents(double amount);
// -1, 0 or 1 by the amount in cents.
int centsSign(double amount);

// "3.30", "-12.05": two decimals, a point, no thousands separators, never "-0.00".
QString centsText(std::int64_t cents);
// What is shown where an amount is not a finite number: never a figure.
inline constexpr const char* kNotMoneyText = "not a number";
// An amount as shown: "12.50"; kNotMoneyText for a non-finite amount.
QString centsMoney(double amount);
// "$12.50", "$-3.00".
QString usd(double amount);
// A currency code, a space and the amount: "ZAR 103.60".
QString moneyWithCode(const QString& currency, double amount);

// What a cash payment leaves, in cents of the paying currency: positive is change to give,
// negative is what is still short. Both figures are taken at cents first.
inline std::int64_t cashChangeCents(double received, double totalDue) {
    return toCents(received) - toCents(totalDue);
}

// --- a checkout's charge ---

// A decimal number held exactly: the magnitude in base-10^9 limbs, least significant first,
// times 10^-scale.
struct ExactDecimal {
    bool negative = false;
    std::vector<std::uint32_t> limbs;
    int scale = 0;
};

// What a checkout costs in the currency it is paid in. It is built from what remains of the
// checkout's lines: add each line that remains, take back what is voided (or returned). Each
// US-dollar amount is read as the decimal it is written as (the shortest decimal that gives the
// double back, as centsOf reads it) and added exactly; the sum is multiplied by the rate, read
// the same way, and rounded to cents once, half away from zero. Exact sums make the charge the
// same whatever the order of the lines, so the till, every receipt and every report arrive at
// the same cents.
class CheckoutCharge {
public:
    explicit CheckoutCharge(double rate = 1.0);

    CheckoutCharge& add(double usd);
    CheckoutCharge& takeBack(double usd);

    // In cents of the paying currency; none when an amount or the rate is not a finite number
    // or the charge is too large to count in cents.
    std::optional<std::int64_t> cents() const;
    // The same lines in US dollars: the charge at a rate of 1.
    std::optional<std::int64_t> usdCents() const;
    double rate() const { return rateValue_; }

private:
    double rateValue_ = 1.0;
    ExactDecimal rate_;
    ExactDecimal sum_;
    bool broken_ = false;  // an amount or the rate was not a finite number
};

// The charge of the US-dollar amounts that remain of a checkout, at `rate`.
std::optional<std::int64_t> chargeCents(const std::vector<double>& remainingUsd, double rate);

// A rate as it is printed beside a charge: at least two decimals and as many more as it was
// set with ("18.45", "26.7512", "27.00").
QString rateText(double rate);

// --- typed money ---

// The largest amount any money field takes, in any currency.
inline constexpr double kMaxMoneyInput = 1'000'000'000.0;

// A decimal number typed by the user: point as separator, optional sign and exponent, no
// thousands separators, surrounding blanks ignored. None for anything else, including
// infinities and NaN.
std::optional<double> parseDecimal(const QString& text);

enum class MoneyInputError { None, Empty, NotANumber, Negative, TooLarge };

struct MoneyInput {
    double value = 0.0;
    MoneyInputError error = MoneyInputError::None;
    bool ok() const { return error == MoneyInputError::None; }
};

// A typed amount of money: a finite number from 0 to kMaxMoneyInput.
MoneyInput parseMoneyInput(const QString& text);
// "Too large: at most 1000000000" — the one message for an amount over the cap.
QString tooLargeMessage();

// --- exchange rates ---

// Units of a currency per one US dollar, by currency code.
using RatesMap = QMap<QString, double>;

// A rate the till may sell at. US dollars are always 1. For ZAR and ZiG a rate of exactly 1.0
// is the untouched seed (or a stock patch from a device whose owner never set it): not set.
bool rateIsSet(const QString& currency, double rate);
// The rate of `currency` in `rates`, or none when it is missing or not set.
std::optional<double> usableRate(const RatesMap& rates, const QString& currency);
// "Set the ZAR rate first".
QString setRateFirstMessage(const QString& currency);

struct RateInputCheck {
    std::optional<double> value;
    QString error;  // empty when the value is set
};
// What the "Set <code> Rate" field accepts: a number above 0, at most kMaxMoneyInput, and for
// ZAR and ZiG not exactly 1.
RateInputCheck checkRateInput(const QString& currency, const QString& text);

}  // namespace kestrava
