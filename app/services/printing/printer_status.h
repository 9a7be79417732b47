#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace kestrava {

// What a thermal printer says about itself when asked in real time (DLE EOT): answered even
// while it cannot print, so a job that will not come out can be reported.
struct PrinterStatus {
    bool paperOut = false;
    bool coverOpen = false;
    bool paperLow = false;  // near the end of the roll: still printing

    // A fault that stops printing.
    bool stopped() const { return paperOut || coverOpen; }
    // The fault in words for the shopkeeper ("The printer is out of paper."), empty when none.
    QString problem() const;
};

// The request sent after a job: the offline causes (DLE EOT 2), then the paper sensor
// (DLE EOT 4). The printer answers each with one byte.
QByteArray printerStatusRequest();
constexpr int kPrinterStatusAnswerBytes = 2;

// The printer's answer to printerStatusRequest(); none when it is not one (a byte whose fixed
// bits are wrong, or too few bytes).
std::optional<PrinterStatus> readPrinterStatus(const QByteArray& answer);

}  // namespace kestrava
