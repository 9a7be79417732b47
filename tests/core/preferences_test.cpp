/*
 * Checks Preferences over a MemoryStore: unset keys give no last sync time, a 58 mm paper width
 * and no single-device acknowledgement; setters write through to the store under fixed key names;
 * and values the store holds as text, as a settings file returns them after a restart, read back
 * as their types.
 */
#include "app/platform/preferences.h"

#include <gtest/gtest.h>

namespace kestrava {
namespace {

TEST(Preferences, TypedKeysReadTheirDefaultsAndWhatWasStored) {
    MemoryStore store;
    Preferences prefs(store);
    EXPECT_FALSE(prefs.lastSyncAtMs());
    EXPECT_EQ(prefs.receiptPaperWidthMm(), 58);
    EXPECT_FALSE(prefs.ledgerSingleDeviceAck());

    prefs.setLastSyncAtMs(1'765'000'000'123);
    prefs.setReceiptPaperWidthMm(80);
    prefs.setLedgerSingleDeviceAck(true);
    EXPECT_EQ(prefs.lastSyncAtMs(), 1'765'000'000'123);
    EXPECT_EQ(prefs.receiptPaperWidthMm(), 80);
    EXPECT_TRUE(prefs.ledgerSingleDeviceAck());
    EXPECT_EQ(store.value("receipt_paper_width_mm").toInt(), 80);
    EXPECT_EQ(store.value("last_sync_at_ms").toLongLong(), 1'765'000'000'123);
}

TEST(Preferences, StoredTextFromTheSettingsFileReadsAsItsType) {
    // QSettings hands values back as text after a restart.
    MemoryStore store;
    store.setValue("receipt_paper_width_mm", "72");
    store.setValue("ledger_single_device_ack", "true");
    store.setValue("last_sync_at_ms", "1765000000123");
    Preferences prefs(store);
    EXPECT_EQ(prefs.receiptPaperWidthMm(), 72) << "another stored width is used unchanged";
    EXPECT_TRUE(prefs.ledgerSingleDeviceAck());
    EXPECT_EQ(prefs.lastSyncAtMs(), 1'765'000'000'123);

    // The store is changed after prefs was built and the getter still sees each change; 0, -58 and
    // "wide" each read as the 58 mm default, while the 72 above is kept as stored.
    for (const char* bad : {"0", "-58", "wide"}) {
        store.setValue("receipt_paper_width_mm", bad);
        EXPECT_EQ(prefs.receiptPaperWidthMm(), 58) << bad;
    }
    store.setValue("ledger_single_device_ack", "false");
    EXPECT_FALSE(prefs.ledgerSingleDeviceAck());
}

}  // namespace
}  // namespace kestrava
