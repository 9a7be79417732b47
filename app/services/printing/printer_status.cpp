#include "app/services/printing/printer_status.h"

namespace kestrava {

namespace {

constexpr char DLE = 0x10;
constexpr char EOT = 0x04;

// Every status byte has bits 1 and 4 set and bits 0 and 7 clear.
bool isStatusByte(unsigned char b) {
    return (b & 0x93) == 0x12;
}

}  // namespace

QString PrinterStatus::problem() const {
    if (paperOut && coverOpen)
        return QStringLiteral("The printer is out of paper and its cover is open.");
    if (paperOut) return QStringLiteral("The printer is out of paper.");
    if (coverOpen) return QStringLiteral("The printer's cover is open.");
    return {};
}

QByteArray printerStatusRequest() {
    const char request[] = {DLE, EOT, 2, DLE, EOT, 4};
    return QByteArray(request, sizeof request);
}

std::optional<PrinterStatus> readPrinterStatus(const QByteArray& answer) {
    if (answer.size() < kPrinterStatusAnswerBytes) return std::nullopt;
    const auto offline = static_cast<unsigned char>(answer.at(0));
    const auto paper = static_cast<unsigned char>(answer.at(1));
    if (!isStatusByte(offline) || !isStatusByte(paper)) return std::nullopt;
    PrinterStatus s;
    s.coverOpen = (offline & 0x04) != 0;
    // Printing stopped at the paper end (offline cause), or the end sensor sees no paper.
    s.paperOut = (offline & 0x20) != 0 || (paper & 0x60) != 0;
    s.paperLow = (paper & 0x0C) != 0;
    return s;
}

}  // namespace kestrava
