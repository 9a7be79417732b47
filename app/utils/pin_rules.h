#pragma once

#include <QString>

namespace kestrava {

// A PIN is exactly four characters, each an ASCII digit.
bool isFourDigitPin(const QString& pin);

}  // namespace kestrava
