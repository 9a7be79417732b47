#include "app/utils/money.h"

#include <QRegularExpression>

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace kestrava {

namespace {

// Beyond this no shop amount goes, and sums of many such cents still fit in 64 bits.
constexpr double kLargestCountable = 1e15;

}  // namespace

std::optional<std::int64_t> centsOf(double amount) {
    if (!std::isfinite(amount) || std::fabs(amount) >= kLargestCountable) return std::nullopt;
    if (amount == 0.0) return 0;
    // The shortest digits that read back as this double, as d.ddddde[+-]x.
    char buf[64];
    const auto res =
        std::to_chars(buf, buf + sizeof buf, std::fabs(amount), std::chars_format::scientific);
    const std::string_view text(buf, static_cast<std::size_t>(res.ptr - buf));
    const std::size_t e = text.find('e');
    std::string digits;
    for (std::size_t i = 0; i < e; ++i)
        if (text[i] != '.') digits += text[i];
    const int exponent = std::atoi(std::string(text.substr(e + 1)).c_str());
    // amount = digits x 10^(exponent - (n - 1)); in cents the power is two higher.
    const int n = static_cast<int>(digits.size());
    const int shift = exponent - (n - 1) + 2;
    std::int64_t cents = 0;
    if (shift >= 0) {
        for (char d : digits) cents = cents * 10 + (d - '0');
        for (int i = 0; i < shift; ++i) cents *= 10;
    } else {
        const int kept = n + shift;  // digits left of the cent's point
        for (int i = 0; i < kept; ++i)
            cents = cents * 10 + (digits[static_cast<std::size_t>(i)] - '0');
        // Half away from zero: the first dropped digit decides.
        const char first = kept >= 0 ? digits[static_cast<std::size_t>(kept)] : '0';
        if (first >= '5') cents += 1;
    }
    return amount < 0 ? -cents : cents;
}

std::int64_t toCents(double amount) {
    return centsOf(amount).value_or(0);
}

double roundCents(double amount) {
    const auto cents = centsOf(amount);
    if (!cents) return amount;
    return *cents == 0 ? 0.0 : static_cast<double>(*cents) / 100.0;
}

int centsSign(double amount) {
    const std::int64_t cents = toCents(amount);
    return cents > 0 ? 1 : cents < 0 ? -1 : 0;
}

QString centsText(std::int64_t cents) {
    const std::int64_t whole = std::llabs(cents) / 100;
    const std::int64_t part = std::llabs(cents) % 100;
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
    return cents ? QStringLiteral("$") + centsText(*cents) : QString::fromLatin1(kNotMoneyText);
}

QString moneyWithCode(const QString& currency, double amount) {
    return currency + QLatin1Char(' ') + centsMoney(amount);
}

std::optional<double> parseDecimal(const QString& text) {
    static const QRegularExpression pattern(
        QStringLiteral("^[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)([eE][+-]?[0-9]+)?$"));
    const QString trimmed = text.trimmed();
    if (!pattern.match(trimmed).hasMatch()) return std::nullopt;
    bool ok = false;
    const double value = trimmed.toDouble(&ok);
    if (!ok || !std::isfinite(value)) return std::nullopt;
    return value;
}

MoneyInput parseMoneyInput(const QString& text) {
    MoneyInput input;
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
    if (!std::isfinite(rate) || !(rate > 0)) return false;
    const bool seeded = currency == QLatin1String("ZAR") || currency == QLatin1String("ZiG");
    return !(seeded && rate == 1.0);
}

std::optional<double> usableRate(const RatesMap& rates, const QString& currency) {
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
