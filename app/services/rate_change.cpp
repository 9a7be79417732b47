/*
 * Checks a newly typed exchange rate against the rate it replaces, or against a fixed example rate
 * when none was set, and returns a question to put to the user when the new rate is far off.
 */
#include "app/services/rate_change.h"

#include "app/utils/money.h"

namespace kestrava {

namespace {
QString twoDecimals(double v) {
    return QString::number(v, 'f', 2);
}
}  // namespace

double exampleRate(const QString& currency) {
    if (currency == QLatin1String("ZAR")) return 18.50;
    if (currency == QLatin1String("ZiG")) return 26.80;
    return 0.0;
}

std::optional<QString> unusualRateQuestion(const QString& currency, double rate,
                                           double replacedRate) {
    const QString question =
        QStringLiteral("%1 %2 per US dollar? ").arg(currency, twoDecimals(rate));
    // Only a set, positive rate counts as the one being replaced. Example: replacing 18.45, a rate
    // of 40 is asked about because it is above 36.90, while 30 passes.
    if (rateIsSet(currency, replacedRate) && replacedRate > 0) {
        if (rate > 2 * replacedRate || rate < replacedRate / 2)
            return question +
                   QStringLiteral("The last rate was %1.").arg(twoDecimals(replacedRate));
        return std::nullopt;
    }
    const double example = exampleRate(currency);
    // A currency with no example rate (0) is never asked about on a first rate. For ZAR, 185.01 is
    // asked about because it is above 185.00, while 100 passes.
    if (example > 0 && (rate > 10 * example || rate < example / 10))
        return question + QStringLiteral("No rate was set before, and the example rate is %1.")
                              .arg(twoDecimals(example));
    return std::nullopt;
}

}  // namespace kestrava
