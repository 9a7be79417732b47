#pragma once

#include <QString>

namespace kestrava {

// Checks the approval code an EcoCash payment gives the customer, e.g. MP260813.AB12.
class EcoCashValidator {
public:
    // Trimmed and upper-cased: how the code is compared and stored.
    static QString normalize(const QString& text);
    // True when normalize(text) is "MP", six digits, ".", four upper-case letters or digits.
    static bool isValidFormat(const QString& text);
};

}  // namespace kestrava
