#pragma once

#include <QString>

#include <optional>

class QWidget;

namespace kestrava {

// "Scan barcode": the code typed or scanned (a USB scanner types it and presses Enter),
// trimmed; none when cancelled. The text may be empty.
std::optional<QString> promptUsbBarcodeInput(QWidget* parent);

}  // namespace kestrava
