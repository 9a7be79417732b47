#include "app/platform/preferences.h"

#include <stdexcept>

namespace kestrava {

Preferences Preferences::current() {
    auto& store = platform().preferences;
    if (!store) throw std::logic_error("no preferences store registered");
    return Preferences(*store);
}

std::optional<std::int64_t> Preferences::lastSyncAtMs() const {
    const QVariant v = store_.value(kLastSyncAtMs);
    bool ok = false;
    const qint64 ms = v.toLongLong(&ok);
    if (!v.isValid() || !ok) return std::nullopt;
    return ms;
}

void Preferences::setLastSyncAtMs(std::int64_t ms) {
    store_.setValue(kLastSyncAtMs, QVariant::fromValue<qint64>(ms));
}

int Preferences::receiptPaperWidthMm() const {
    bool ok = false;
    const int mm = store_.value(kReceiptPaperWidthMm).toInt(&ok);
    // Any stored width is used as it is, but a page can't be zero or negative wide.
    return ok && mm > 0 ? mm : 58;
}

void Preferences::setReceiptPaperWidthMm(int mm) { store_.setValue(kReceiptPaperWidthMm, mm); }

bool Preferences::ledgerSingleDeviceAck() const {
    const QVariant v = store_.value(kLedgerSingleDeviceAck);
    // QSettings hands back "true"/"false" text from its file; QVariant reads both forms.
    return v.isValid() && v.toBool();
}

void Preferences::setLedgerSingleDeviceAck(bool accepted) {
    store_.setValue(kLedgerSingleDeviceAck, accepted);
}

}  // namespace kestrava
