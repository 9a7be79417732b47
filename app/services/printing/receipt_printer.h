#pragma once

#include "app/services/printing/printer_status.h"

#include <QByteArray>
#include <QFuture>
#include <QString>

#include <optional>

namespace kestrava {

class KeyValueStore;

// Where a direct (ESC/POS) printer is: "tcp://HOST:PORT", "device:PATH" or "queue:NAME".
struct PrinterTarget {
    enum class Kind { Network, Device, Queue };
    static constexpr int kDefaultPort = 9100;

    Kind kind = Kind::Network;
    QString host;  // Network
    int port = kDefaultPort;
    QString path;   // Device: an absolute path
    QString queue;  // Queue: the system queue's name

    // None for anything that is not one of the three forms (a queue name with a character a
    // system queue cannot have, a relative device path, a port outside 1..65535).
    static std::optional<PrinterTarget> parse(const QString& text);
    QString text() const;
    // "the printer at 192.168.1.50:9100", for messages.
    QString describe() const;
};

// The receipt printer preferences, top-level keys so that scripts can set them.
struct PrinterSettings {
    static constexpr const char* kKindKey = "receipt_printer_kind";  // "system" | "escpos"
    static constexpr const char* kTargetKey = "receipt_printer_target";
    static constexpr const char* kDrawerKey = "cash_drawer_on_cash_sale";
    // What the last test print found: the target it went to, and whether the printer answered
    // the status request there.
    static constexpr const char* kStatusTargetKey = "receipt_printer_status_target";
    static constexpr const char* kAnswersStatusKey = "receipt_printer_answers_status";

    bool direct = false;  // "escpos": a thermal printer driven directly
    QString target;
    bool drawerOnCashSale = true;
    QString statusTarget;
    bool answersStatus = false;

    static PrinterSettings load(const KeyValueStore& store);
    // From the registered preferences; the system printer when none are registered.
    static PrinterSettings current();
    // The choice (kind, target, drawer); what a test print found stays as it was.
    void save(KeyValueStore& store) const;
    // What a test print at `target` found.
    static void recordStatusAnswer(KeyValueStore& store, const PrinterTarget& target,
                                   bool answered);

    // The direct printer's place when one is chosen and its target reads.
    std::optional<PrinterTarget> directTarget() const;
    bool opensDrawerOnCashSale() const { return directTarget() && drawerOnCashSale; }
    // Whether the chosen direct printer answered a status request at its last test print; none
    // when it has not been tested where it is now.
    std::optional<bool> answersStatusRequests() const;
};

// How long a job may take at each step; preferences, so that a slow network can be given more.
struct PrinterLimits {
    static constexpr const char* kConnectKey = "receipt_printer_connect_ms";
    static constexpr const char* kWriteKey = "receipt_printer_write_ms";
    static constexpr const char* kStatusKey = "receipt_printer_status_ms";

    int connectMs = 3000;
    int writeMs = 5000;   // the whole job taken by the printer, not just handed to the system
    int statusMs = 2000;  // the answer to a status request

    // Each stored limit from 1 ms to 2 minutes; anything else keeps the default.
    static PrinterLimits load(const KeyValueStore& store);
    static PrinterLimits current();
};

// Whether a job ends by asking the printer how it is.
enum class StatusCheck {
    None,
    // A test print: no answer only means this printer does not answer (many never do).
    Probe,
    // A printer that answered before: no answer within the limit fails the job.
    Required,
};

// What became of a job; `error` says why it failed in words for the shopkeeper.
struct PrinterResult {
    bool ok = false;
    QString error;
    bool asked = false;                   // the job went out and the status was asked for
    std::optional<PrinterStatus> status;  // the printer's answer
};

// Opens the target, writes the job, waits until the printer has taken all of it, asks for its
// status when `check` says so, and closes it; never waits longer than the limits allow.
// Blocks: run it off the UI thread (sendToPrinterAsync).
PrinterResult sendToPrinter(const PrinterTarget& target, const QByteArray& job,
                            const PrinterLimits& limits = {},
                            StatusCheck check = StatusCheck::None);

// The same on the printer thread: jobs go out one at a time, in the order they were given, so
// a drawer pulse and the receipt after it never race for the printer.
QFuture<PrinterResult> sendToPrinterAsync(const PrinterTarget& target, const QByteArray& job,
                                          const PrinterLimits& limits = {},
                                          StatusCheck check = StatusCheck::None);

}  // namespace kestrava
