/*
 * Turns what a scanner or a person typed into the code to search for, dropping cancelled and blank
 * entries.
 */
#include "app/utils/catalogue/barcode_input.h"

namespace kestrava {

QString normalizeBarcode(const QString& entered) { return entered.trimmed(); }

std::optional<QString> barcodeToLookUp(const std::optional<QString>& entered) {
    if (!entered) return std::nullopt;
    QString code = normalizeBarcode(*entered);
    if (code.isEmpty()) return std::nullopt;
    return code;
}

}  // namespace kestrava
