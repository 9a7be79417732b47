#pragma once

#include <QString>

#include <optional>

namespace kestrava {

// The rate the set-up guide and the rate dialog give as an example: ZAR 18.50, ZiG 26.80; 0
// for any other currency.
double exampleRate(const QString& currency);

// A slipped decimal point prices every sale in that currency ten or a hundred times over, so a
// rate far from the one it replaces (more than twice it or less than half) is asked about
// before it is saved: "ZAR 1845.00 per US dollar? The last rate was 18.45." A first rate (the
// one it replaces is not set) is asked about when it is more than ten times the example or
// less than a tenth of it. None when the rate looks ordinary.
std::optional<QString> unusualRateQuestion(const QString& currency, double rate,
                                           double replacedRate);

}  // namespace kestrava
