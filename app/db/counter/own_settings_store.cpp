/*
 * Reads and writes key/value text in own_settings. Reads run under a read snapshot, and writes are
 * an upsert in a committed transaction. The approval flag is stored as "1" or "0" on top of these.
 */
#include "app/db/counter/own_settings_store.h"

#include "app/db/database_helper.h"
#include "app/db/sqlite.h"

namespace kestrava::own_settings {

std::optional<QString> value(DatabaseHelper& store, const char* key) {
    DatabaseHelper::ReadSnapshot snapshot(store);
    auto s = snapshot.connection().cached("SELECT value FROM own_settings WHERE key = ?");
    s.bind(1, key);
    if (!s.step()) return std::nullopt;
    return s.text(0);
}

// The upsert leaves one row per key, so setting a key twice keeps the later value.
void setValue(DatabaseHelper& store, const char* key, const QString& value) {
    DatabaseHelper::Transaction tx(store);
    store.database()
        .cached("INSERT INTO own_settings (key, value) VALUES (?, ?) "
                "ON CONFLICT(key) DO UPDATE SET value = excluded.value")
        .bind(1, key)
        .bind(2, value)
        .run();
    tx.commit();
}

bool approvalsRequired(DatabaseHelper& store) {
    // Only the stored text "1" turns it on. A missing key or any other value reads as off.
    return value(store, kApprovalsRequired) == QStringLiteral("1");
}

void setApprovalsRequired(DatabaseHelper& store, bool on) {
    setValue(store, kApprovalsRequired, on ? QStringLiteral("1") : QStringLiteral("0"));
}

}  // namespace kestrava::own_settings
