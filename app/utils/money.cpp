/*
 * Implements the cents rule, the exact checkout charge and the parsing of typed money and rates.
 * shortestOf reads a double as the shortest decimal that gives it back; centsOf rounds those
 * digits half away from zero, and the text helpers print the result. For a charge, exactOf turns
 * each double into an ExactDecimal of base-10^9 limbs. CheckoutCharge then sums these with
 * addExact, multiplies by the exact rate with multiplyExact and rounds once in centsOfExact.
 * parseMoneyInput and checkRateInput sit on parseDecimal and share tooLargeMessage.
 */
#include "app/utils/money.h"

#include <QRegularExpression>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

namespace kestrava {

namespace {

// Beyond this no shop amount goes, and sums of many such cents still fit in 64 bits.
constexpr double kLargestCountable = 1e15;
// This is 10^17, well below the int64 limit of about 9.2 x 10^18.
constexpr std::int64_t kLargestCents = 100'000'000'000'000'000;  // kLargestCountable in cents

// A finite magnitude as the shortest decimal that reads back as it: digits x 10^power.
struct ShortestDecimal {
    std::string digits;
    int power = 0;
};

// The input must be finite, otherwise the text has no 'e'; every caller checks this first.
// Example: 0.285 prints as "2.85e-01", which gives digits "285" and power -1 - 2 = -3, i.e. 285 x
// 10^-3.
ShortestDecimal shortestOf(double magnitude) {
    // The shortest digits that read back as this double, as d.ddddde[+-]x.
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, magnitude, std::chars_format::scientific);
    const std::string_view text(buf, static_cast<std::size_t>(res.ptr - buf));
    const std::size_t e = text.find('e');
    ShortestDecimal d;
    for (std::size_t i = 0; i < e; ++i)
        if (text[i] != '.') d.digits += text[i];
    // The exponent text carries its sign, such as "-01" or "+21", and atoi reads it.
    const int exponent = std::atoi(std::string(text.substr(e + 1)).c_str());
    d.power = exponent - (static_cast<int>(d.digits.size()) - 1);
    return d;
}

// --- exact decimals, for the charge ---

using Limbs = std::vector<std::uint32_t>;
// Each limb stays below 10^9, so a limb times a limb plus a carry stays below 2^64.
constexpr std::uint32_t kLimbBase = 1'000'000'000;
constexpr std::uint32_t kPow10[] = {1,      10,      100,      1'000,      10'000,
                                    100'000, 1'000'000, 10'000'000, 100'000'000};

// Zero is the empty vector and no limb list ends in a zero limb. compareMagnitudes depends on this
// when it compares sizes.
void trim(Limbs& m) {
    while (!m.empty() && m.back() == 0) m.pop_back();
}

void multiplySmall(Limbs& m, std::uint32_t factor) {
    std::uint64_t carry = 0;
    for (std::uint32_t& limb : m) {
        const std::uint64_t v = std::uint64_t{limb} * factor + carry;
        limb = static_cast<std::uint32_t>(v % kLimbBase);
        carry = v / kLimbBase;
    }
    while (carry != 0) {
        m.push_back(static_cast<std::uint32_t>(carry % kLimbBase));
        carry /= kLimbBase;
    }
    trim(m);
}

// k must not be negative. Each 9 in k shifts in one zero limb and the rest uses kPow10; for
// example, k = 11 inserts one limb, then multiplies by 100. Zero stays empty.
void multiplyPow10(Limbs& m, int k) {
    if (m.empty()) return;
    if (k >= 9) m.insert(m.begin(), static_cast<std::size_t>(k / 9), 0u);
    if (k % 9 != 0) multiplySmall(m, kPow10[k % 9]);
}

// Floor division by a divisor up to 10^9; returns the remainder.
std::uint32_t divideSmall(Limbs& m, std::uint32_t divisor) {
    std::uint64_t rem = 0;
    // The loop runs from the most significant limb down. rem is below the divisor, so rem * 10^9 +
    // limb stays below 10^18.
    for (std::size_t i = m.size(); i-- > 0;) {
        const std::uint64_t cur = rem * kLimbBase + m[i];
        m[i] = static_cast<std::uint32_t>(cur / divisor);
        rem = cur % divisor;
    }
    trim(m);
    return static_cast<std::uint32_t>(rem);
}

// Whole limbs are dropped first, which is floor division by 10^9 each. More limbs than exist
// empties the number.
void dividePow10(Limbs& m, int k) {
    const auto whole = static_cast<std::size_t>(k / 9);
    m.erase(m.begin(), m.begin() + static_cast<std::ptrdiff_t>(std::min(whole, m.size())));
    if (k % 9 != 0) divideSmall(m, kPow10[k % 9]);
}

int compareMagnitudes(const Limbs& a, const Limbs& b) {
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    for (std::size_t i = a.size(); i-- > 0;)
        if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
    return 0;
}

Limbs addMagnitudes(const Limbs& a, const Limbs& b) {
    // One extra limb holds a final carry. Two limbs plus a carry stay below 2^32.
    Limbs sum(std::max(a.size(), b.size()) + 1, 0u);
    std::uint32_t carry = 0;
    for (std::size_t i = 0; i < sum.size(); ++i) {
        const std::uint32_t v =
            (i < a.size() ? a[i] : 0u) + (i < b.size() ? b[i] : 0u) + carry;
        sum[i] = v % kLimbBase;
        carry = v / kLimbBase;
    }
    trim(sum);
    return sum;
}

// a - b, with a at least b.
Limbs subtractMagnitudes(const Limbs& a, const Limbs& b) {
    Limbs diff(a);
    std::int64_t borrow = 0;
    for (std::size_t i = 0; i < diff.size(); ++i) {
        std::int64_t v = std::int64_t{diff[i]} - (i < b.size() ? b[i] : 0u) - borrow;
        // A negative limb borrows 1 from the next limb up. With a at least b, no borrow is left
        // after the top limb.
        borrow = v < 0 ? 1 : 0;
        if (v < 0) v += kLimbBase;
        diff[i] = static_cast<std::uint32_t>(v);
    }
    trim(diff);
    return diff;
}

// The scale may only grow, because multiplyPow10 takes no negative power.
void rescale(ExactDecimal& x, int scale) {
    multiplyPow10(x.limbs, scale - x.scale);
    x.scale = scale;
}

std::optional<ExactDecimal> exactOf(double value) {
    if (!std::isfinite(value)) return std::nullopt;
    ExactDecimal x;
    // Zero is the empty limbs at scale 0 and is never negative.
    if (value == 0.0) return x;
    const ShortestDecimal d = shortestOf(std::fabs(value));
    // Nine digits a limb, from the right.
    for (std::size_t end = d.digits.size(); end > 0;) {
        const std::size_t begin = end >= 9 ? end - 9 : 0;
        x.limbs.push_back(static_cast<std::uint32_t>(
            std::strtoul(d.digits.substr(begin, end - begin).c_str(), nullptr, 10)));
        end = begin;
    }
    trim(x.limbs);
    // A non-negative power scales the limbs up; a negative power becomes the scale. So 0.285 is
    // [285] at scale 3.
    if (d.power >= 0)
        multiplyPow10(x.limbs, d.power);
    else
        x.scale = -d.power;
    x.negative = value < 0 && !x.limbs.empty();
    return x;
}

// value is taken by copy, so flipping its sign to subtract does not reach the caller. Both numbers
// are brought to the larger scale. Like signs add their magnitudes; unlike signs subtract the
// smaller magnitude from the larger and take the larger's sign. A zero result is made
// non-negative.
void addExact(ExactDecimal& sum, ExactDecimal value, bool subtract) {
    if (subtract) value.negative = !value.negative;
    const int scale = std::max(sum.scale, value.scale);
    rescale(sum, scale);
    rescale(value, scale);
    if (sum.negative == value.negative) {
        sum.limbs = addMagnitudes(sum.limbs, value.limbs);
    } else if (compareMagnitudes(sum.limbs, value.limbs) >= 0) {
        sum.limbs = subtractMagnitudes(sum.limbs, value.limbs);
    } else {
        sum.limbs = subtractMagnitudes(value.limbs, sum.limbs);
        sum.negative = value.negative;
    }
    if (sum.limbs.empty()) sum.negative = false;
}

ExactDecimal multiplyExact(const ExactDecimal& a, const ExactDecimal& b) {
    ExactDecimal product;
    product.scale = a.scale + b.scale;
    // A zero operand gives empty limbs, but with the scales summed.
    if (a.limbs.empty() || b.limbs.empty()) return product;
    product.limbs.assign(a.limbs.size() + b.limbs.size(), 0u);
    for (std::size_t i = 0; i < a.limbs.size(); ++i) {
        std::uint64_t carry = 0;
        for (std::size_t j = 0; j < b.limbs.size(); ++j) {
            const std::uint64_t cur =
                product.limbs[i + j] + std::uint64_t{a.limbs[i]} * b.limbs[j] + carry;
            product.limbs[i + j] = static_cast<std::uint32_t>(cur % kLimbBase);
            carry = cur / kLimbBase;
        }
        // This slot is still zero for row i, since earlier rows reach at most one place lower.
        product.limbs[i + b.limbs.size()] = static_cast<std::uint32_t>(carry);
    }
    trim(product.limbs);
    product.negative = a.negative != b.negative && !product.limbs.empty();
    return product;
}

// Whole cents, half away from zero, decided on the exact value.
std::optional<std::int64_t> centsOfExact(const ExactDecimal& x) {
    Limbs m = x.limbs;
    bool up = false;
    // At two decimals or fewer the value is scaled up to cents. Otherwise three decimals are kept
    // and the third is split off by dividing by 10. Example: 1.005 is [1005] at scale 3, which
    // gives 100 remainder 5, so 101 cents. With 1.23456, digits past the third are floored away:
    // 1234 becomes 123 remainder 4, so 123 cents.
    if (x.scale <= 2) {
        multiplyPow10(m, 2 - x.scale);
    } else {
        dividePow10(m, x.scale - 3);
        up = divideSmall(m, 10) >= 5;  // the first dropped digit decides
    }
    // Two limbs hold anything below 10^18.
    if (m.size() > 2) return std::nullopt;  // beyond 10^18 cents
    std::int64_t cents = 0;
    for (std::size_t i = m.size(); i-- > 0;) cents = cents * kLimbBase + m[i];
    if (up) ++cents;
    if (cents >= kLargestCents) return std::nullopt;
    return x.negative ? -cents : cents;
}

}  // namespace

std::optional<std::int64_t> centsOf(double amount) {
    // The limit keeps cents below 10^17, so at most 17 digits are built and int64 cannot overflow.
    if (!std::isfinite(amount) || std::fabs(amount) >= kLargestCountable) return std::nullopt;
    if (amount == 0.0) return 0;
    const ShortestDecimal d = shortestOf(std::fabs(amount));
    // amount = digits x 10^power; in cents the power is two higher.
    const int n = static_cast<int>(d.digits.size());
    // Example: 0.285 has digits "285" and power -3, so shift is -1 and kept is 2. That gives 28
    // cents, and the dropped '5' makes it 29. For 12 ("1.2e+01") the digits are "12" and shift is
    // 2, which gives 1200.
    const int shift = d.power + 2;
    std::int64_t cents = 0;
    if (shift >= 0) {
        for (char c : d.digits) cents = cents * 10 + (c - '0');
        for (int i = 0; i < shift; ++i) cents *= 10;
    } else {
        const int kept = n + shift;  // digits left of the cent's point
        for (int i = 0; i < kept; ++i)
            cents = cents * 10 + (d.digits[static_cast<std::size_t>(i)] - '0');
        // Half away from zero: the first dropped digit decides.
        const char first = kept >= 0 ? d.digits[static_cast<std::size_t>(kept)] : '0';
        if (first >= '5') cents += 1;
    }
    return amount < 0 ? -cents : cents;
}

std::int64_t toCents(double amount) {
    // An amount that is not money reads as 0 cents.
    return centsOf(amount).value_or(0);
}

double roundCents(double amount) {
    const auto cents = centsOf(amount);
    if (!cents) return amount;
    // A zero cent count returns a literal 0.0, so -0.004 gives 0.0 and not -0.0.
    return *cents == 0 ? 0.0 : static_cast<double>(*cents) / 100.0;
}

int centsSign(double amount) {
    const std::int64_t cents = toCents(amount);
    return cents > 0 ? 1 : cents < 0 ? -1 : 0;
}

QString centsText(std::int64_t cents) {
    const std::int64_t whole = std::llabs(cents) / 100;
    const std::int64_t part = std::llabs(cents) % 100;
    // Only a negative cent count gets the sign, so zero prints "0.00". Example: -1205 gives
    // "-12.05".
    QString text = cents < 0 ? QStringLiteral("-") : QString();
    text += QString::number(whole) + QLatin1Char('.') +
            QStringLiteral("%1").arg(part, 2, 10, QLatin1Char('0'));
    return text;
}

QString centsMoney(double amount) {
    const auto cents = centsOf(amount);
    return cents ? centsText(*cents) : QString::fromLatin1(kNotMoneyText);
}

QString usd(double amount) {
    const auto cents = centsOf(amount);
    // The sign comes after the dollar sign: "$-3.00".
    return cents ? QStringLiteral("$") + centsText(*cents) : QString::fromLatin1(kNotMoneyText);
}

QString moneyWithCode(const QString& currency, double amount) {
    return currency + QLatin1Char(' ') + centsMoney(amount);
}

CheckoutCharge::CheckoutCharge(double rate) : rateValue_(rate) {
    // The raw rate is kept for rate(). A non-finite rate sets broken_, so cents() and usdCents()
    // give none.
    const auto exact = exactOf(rate);
    if (exact)
        rate_ = *exact;
    else
        broken_ = true;
}

CheckoutCharge& CheckoutCharge::add(double usd) {
    const auto exact = exactOf(usd);
    // broken_ is never cleared, so one non-finite amount spoils the whole charge.
    if (exact)
        addExact(sum_, *exact, false);
    else
        broken_ = true;
    return *this;
}

CheckoutCharge& CheckoutCharge::takeBack(double usd) {
    const auto exact = exactOf(usd);
    if (exact)
        addExact(sum_, *exact, true);
    else
        broken_ = true;
    return *this;
}

std::optional<std::int64_t> CheckoutCharge::cents() const {
    if (broken_) return std::nullopt;
    // The product is rounded once, never line by line.
    return centsOfExact(multiplyExact(sum_, rate_));
}

std::optional<std::int64_t> CheckoutCharge::usdCents() const {
    if (broken_) return std::nullopt;
    return centsOfExact(sum_);
}

std::optional<std::int64_t> chargeCents(const std::vector<double>& remainingUsd, double rate) {
    CheckoutCharge charge(rate);
    for (double usd : remainingUsd) charge.add(usd);
    return charge.cents();
}

QString rateText(double rate) {
    if (!std::isfinite(rate)) return QString::fromLatin1(kNotMoneyText);
    char buf[400];
    // Fixed notation with no precision gives the shortest digits that read back as the rate. The
    // 400-byte buffer fits a double's full integer part. Examples: 27 prints "27" and becomes
    // "27.00"; 18.5 becomes "18.50"; 26.7512 stays as it is.
    const auto res = std::to_chars(buf, buf + sizeof buf, rate, std::chars_format::fixed);
    QString text = QString::fromLatin1(buf, static_cast<qsizetype>(res.ptr - buf));
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    if (point < 0) return text + QStringLiteral(".00");
    while (text.size() - point < 3) text += QLatin1Char('0');
    return text;
}

std::optional<double> parseDecimal(const QString& text) {
    // Accepts "5.", ".5" and "1e3"; rejects "1,000", "e5" and the empty text.
    static const QRegularExpression pattern(
        QStringLiteral("^[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)([eE][+-]?[0-9]+)?$"));
    const QString trimmed = text.trimmed();
    if (!pattern.match(trimmed).hasMatch()) return std::nullopt;
    bool ok = false;
    const double value = trimmed.toDouble(&ok);
    // An exponent that overflows reads as infinity and is refused here.
    if (!ok || !std::isfinite(value)) return std::nullopt;
    return value;
}

MoneyInput parseMoneyInput(const QString& text) {
    MoneyInput input;
    // Blank text is Empty, checked before any number parse.
    if (text.trimmed().isEmpty()) {
        input.error = MoneyInputError::Empty;
        return input;
    }
    const std::optional<double> value = parseDecimal(text);
    if (!value) {
        // An exponent past a double's range reads as infinity: far too large, not gibberish.
        static const QRegularExpression hugeNumber(
            QStringLiteral("^\\+?([0-9]+\\.?[0-9]*|\\.[0-9]+)[eE]\\+?[0-9]+$"));
        input.error = hugeNumber.match(text.trimmed()).hasMatch() ? MoneyInputError::TooLarge
                                                                  : MoneyInputError::NotANumber;
        return input;
    }
    if (*value < 0)
        input.error = MoneyInputError::Negative;
    else if (*value > kMaxMoneyInput)
        input.error = MoneyInputError::TooLarge;
    else
        input.value = *value == 0.0 ? 0.0 : *value;
    return input;
}

QString tooLargeMessage() {
    return QStringLiteral("Too large: at most 1000000000");
}

bool rateIsSet(const QString& currency, double rate) {
    if (currency == QLatin1String("USD")) return true;
    // !(rate > 0) also refuses NaN. Currencies other than ZAR and ZiG accept any positive finite
    // rate, 1.0 included.
    if (!std::isfinite(rate) || !(rate > 0)) return false;
    const bool seeded = currency == QLatin1String("ZAR") || currency == QLatin1String("ZiG");
    return !(seeded && rate == 1.0);
}

std::optional<double> usableRate(const RatesMap& rates, const QString& currency) {
    // USD is 1.0 whatever the map holds for it.
    if (currency == QLatin1String("USD")) return 1.0;
    const auto it = rates.constFind(currency);
    if (it == rates.constEnd() || !rateIsSet(currency, it.value())) return std::nullopt;
    return it.value();
}

QString setRateFirstMessage(const QString& currency) {
    return QStringLiteral("Set the %1 rate first").arg(currency);
}

RateInputCheck checkRateInput(const QString& currency, const QString& text) {
    RateInputCheck check;
    const MoneyInput input = parseMoneyInput(text);
    // The checks run in order: the cap first, then unreadable or not above zero, then the 1.0 seed
    // for ZAR and ZiG.
    if (input.error == MoneyInputError::TooLarge) {
        check.error = tooLargeMessage();
    } else if (!input.ok() || !(input.value > 0)) {
        check.error = QStringLiteral("Enter a number above 0, e.g. 18.50");
    } else if (!rateIsSet(currency, input.value)) {
        check.error =
            QStringLiteral("1.00 is not a real %1 rate: enter how many %1 make $1").arg(currency);
    } else {
        check.value = input.value;
    }
    return check;
}

}  // namespace kestrava
