#include "app/utils/ecocash_validator.h"

#include <QRegularExpression>

namespace kestrava {

QString EcoCashValidator::normalize(const QString& text) { return text.trimmed().toUpper(); }

bool EcoCashValidator::isValidFormat(const QString& text) {
    // Compiled once on first use; ASCII only, as printed on the payment message.
    static const QRegularExpression pattern(QStringLiteral("^MP[0-9]{6}\\.[A-Z0-9]{4}$"));
    return pattern.match(normalize(text)).hasMatch();
}

}  // namespace kestrava
