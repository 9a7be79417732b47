/*
 * Implements RecordMap's lookups as linear scans over its ordered entry list. This keeps keys in
 * their own order at the cost of one pass per call.
 */
#include "app/models/record_map.h"

#include <QStringList>

namespace kestrava {

// An existing key is updated in place and keeps its position. A new key goes to the end.
void RecordMap::insert(const QString& key, const QVariant& value) {
    for (auto& entry : entries_) {
        if (entry.first == key) {
            entry.second = value;
            return;
        }
    }
    entries_.append({key, value});
}

bool RecordMap::contains(const QString& key) const {
    for (const auto& entry : entries_)
        if (entry.first == key) return true;
    return false;
}

QVariant RecordMap::value(const QString& key) const {
    for (const auto& entry : entries_)
        if (entry.first == key) return entry.second;
    // A missing key gives the same invalid QVariant as a stored missing value, so value cannot
    // tell the two apart; use contains.
    return QVariant();
}

void RecordMap::remove(const QString& key) {
    // Removes every entry with this key, including duplicates that the initializer-list
    // constructor keeps. value and insert only ever see the first of them.
    entries_.removeIf([&](const Entry& entry) { return entry.first == key; });
}

QStringList RecordMap::keys() const {
    QStringList result;
    for (const auto& entry : entries_) result.append(entry.first);
    return result;
}

}  // namespace kestrava
