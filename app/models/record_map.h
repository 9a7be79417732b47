#pragma once

#include <QList>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <optional>
#include <utility>

namespace kestrava {

// The map form of a record: column names to values, in the record's own key order.
// A missing value is an invalid QVariant (written as NULL).
class RecordMap {
public:
    using Entry = std::pair<QString, QVariant>;

    RecordMap() = default;
    RecordMap(std::initializer_list<Entry> entries) : entries_(entries) {}

    void insert(const QString& key, const QVariant& value);
    bool contains(const QString& key) const;
    QVariant value(const QString& key) const;
    void remove(const QString& key);
    QStringList keys() const;
    const QList<Entry>& entries() const { return entries_; }
    qsizetype size() const { return entries_.size(); }
    bool operator==(const RecordMap&) const = default;

private:
    QList<Entry> entries_;
};

template <typename T>
QVariant optionalToVariant(const std::optional<T>& value) {
    return value ? QVariant::fromValue(*value) : QVariant();
}

inline QVariant int64Variant(std::int64_t value) { return QVariant::fromValue<qint64>(value); }

}  // namespace kestrava
