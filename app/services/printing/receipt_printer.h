#pragma once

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

    bool direct = false;  // "escpos": a thermal printer driven directly
    QString target;
    bool drawerOnCashSale = true;

    static PrinterSettings load(const KeyValueStore& store);
    // From the registered preferences; the system printer when none are registered.
    static PrinterSettings current();
    void save(KeyValueStore& store) const;

    // The direct printer's place when one is chosen and its target reads.
    std::optional<PrinterTarget> directTarget() const;
    bool opensDrawerOnCashSale() const { return directTarget() && drawerOnCashSale; }
};

struct PrinterLimits {
    int connectMs = 3000;
    int writeMs = 5000;
};

// What became of a job; `error` says why it failed in words for the shopkeeper.
struct PrinterResult {
    bool ok = false;
    QString error;
};

// Opens the target, writes the job and closes it; never waits longer than the limits allow.
// Blocks: run it off the UI thread (sendToPrinterAsync).
PrinterResult sendToPrinter(const PrinterTarget& target, const QByteArray& job,
                            const PrinterLimits& limits = {});

// The same on the printer thread: jobs go out one at a time, in the order they were given, so
// a drawer pulse and the receipt after it never race for the printer.
QFuture<PrinterResult> sendToPrinterAsync(const PrinterTarget& target, const QByteArray& job,
                                          const PrinterLimits& limits = {});

}  // namespace kestrava
