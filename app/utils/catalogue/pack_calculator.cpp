/*
 * Formats money for input fields and derives a unit cost, starting stock and marked-up prices from
 * the pack calculator's three typed fields. fromTexts parses the texts once; unitCost,
 * startingStock and markedUpPrice then read those optional parts and give none whenever a part
 * they need is missing or not above zero.
 */
#include "app/utils/catalogue/pack_calculator.h"

#include "app/utils/ledger/ledger_format.h"

#include <QLocale>

#include <cmath>
#include <limits>

namespace kestrava {

namespace {

// Whole numbers only: "3.5" or an empty text gives none, while white space around the digits is
// allowed.
std::optional<std::int64_t> parseWhole(const QString& text) {
    bool ok = false;
    const qlonglong value = text.trimmed().toLongLong(&ok);
    if (!ok) return std::nullopt;
    return value;
}

}  // namespace

QString formatMoneyInput(double amount) {
    // Example: 0.5 gives "0.5000", which is trimmed to "0.5" and then padded back to "0.50".
    QString text = QString::number(amount, 'f', 4);
    if (text.contains(QLatin1Char('.'))) {
        while (text.endsWith(QLatin1Char('0'))) text.chop(1);
    }
    // A whole amount has been chopped to "2." by now, so it becomes "2.00".
    if (text.endsWith(QLatin1Char('.'))) text += QStringLiteral("00");
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    if (point < 0)
        text += QStringLiteral(".00");
    else
        while (text.size() - point - 1 < 2) text += QLatin1Char('0');
    // Four decimals of a tiny negative amount would read "-0.00".
    if (text == QLatin1String("-0.00")) return QStringLiteral("0.00");
    return text;
}

QString exactMoneyInput(double amount) {
    const QString two = QString::number(amount, 'f', 2);
    // The two-decimal text is used only when reading it back gives the identical double.
    if (two.toDouble() == amount)
        return two == QLatin1String("-0.00") ? QStringLiteral("0.00") : two;
    return QString::number(amount, 'f', QLocale::FloatingPointShortest);
}

double markedUpPrice(double unitCost, int percent) {
    // The integer percent is added to 100, e.g. 2.00 at 25 per cent gives 2.50 before rounding.
    return roundCents(unitCost * (100.0 + percent) / 100.0);
}

PackCalculation PackCalculation::fromTexts(const QString& packPrice, const QString& units,
                                           const QString& packs) {
    PackCalculation calc;
    calc.packPrice = parseDecimal(packPrice);
    calc.units = parseWhole(units);
    calc.packs = parseWhole(packs);
    return calc;
}

std::optional<double> PackCalculation::unitCost() const {
    if (!packPrice || !units || *packPrice <= 0 || *units <= 0) return std::nullopt;
    return *packPrice / static_cast<double>(*units);
}

std::optional<std::int64_t> PackCalculation::startingStock() const {
    if (!units || !packs || *units <= 0 || *packs <= 0) return std::nullopt;
    // Both are above zero: the product fits exactly when packs <= max / units.
    if (*packs > std::numeric_limits<std::int64_t>::max() / *units) return std::nullopt;
    return *units * *packs;
}

std::optional<double> PackCalculation::markedUpPrice(int percent) const {
    const auto cost = unitCost();
    if (!cost) return std::nullopt;
    return kestrava::markedUpPrice(*cost, percent);
}

}  // namespace kestrava
