#pragma once

#include <QString>

#include <optional>

namespace kestrava {

// A USB scanner types the code and then presses Enter; people type it by hand. Either way the
// code is what was entered without the white space around it.
QString normalizeBarcode(const QString& entered);

// The code to look up, or none when nothing usable was entered (cancelled or blank).
std::optional<QString> barcodeToLookUp(const std::optional<QString>& entered);

}  // namespace kestrava
