#pragma once

#include "app/platform/platform.h"

#include <cstdint>
#include <optional>

namespace kestrava {

// Typed access to the preference keys. The sync key is not here: it lives in the SecretStore.
class Preferences {
public:
    static constexpr const char* kLastSyncAtMs = "last_sync_at_ms";
    static constexpr const char* kReceiptPaperWidthMm = "receipt_paper_width_mm";
    static constexpr const char* kLedgerSingleDeviceAck = "ledger_single_device_ack";

    explicit Preferences(KeyValueStore& store) : store_(store) {}
    // Over the registered platform preferences.
    static Preferences current();

    std::optional<std::int64_t> lastSyncAtMs() const;
    void setLastSyncAtMs(std::int64_t ms);

    // The stored width in mm (58 or 80 from settings); 58 when absent or not a positive number.
    int receiptPaperWidthMm() const;
    void setReceiptPaperWidthMm(int mm);

    bool ledgerSingleDeviceAck() const;
    void setLedgerSingleDeviceAck(bool accepted);

private:
    KeyValueStore& store_;
};

}  // namespace kestrava
