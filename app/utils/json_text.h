#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <stdexcept>
#include <vector>

namespace kestrava {

// The number and string text of the stored and synced formats (sale chain text, sync payloads).
// Shared with the other device: change nothing here without changing both.

// Shortest decimal text that reads back to the same double, with ".0" after a whole number
// (1.0, 2.5), and exponent form below 1e-6 or from 1e21 up (1e-7, 1.5e-7, 1e+21).
// Throws std::domain_error for NaN and infinities.
QByteArray formatReal(double value);

// Appends value as a JSON string: quote and backslash escaped, \b \t \n \f \r, \u00xx for
// the other control characters, everything else as UTF-8.
void appendJsonString(QByteArray& out, const QString& value);

// A compact JSON writer (no blanks between tokens) that keeps members in the order written.
class JsonWriter {
public:
    JsonWriter& beginObject();
    JsonWriter& endObject();
    JsonWriter& beginArray();
    JsonWriter& endArray();
    JsonWriter& key(const char* name);
    JsonWriter& value(std::int64_t v);
    JsonWriter& value(int v) { return value(static_cast<std::int64_t>(v)); }
    JsonWriter& value(double v);
    JsonWriter& value(const QString& v);
    JsonWriter& value(const char* v) { return value(QString::fromUtf8(v)); }
    JsonWriter& null();

    const QByteArray& text() const { return out_; }
    QByteArray take() { return std::move(out_); }
    void reserve(qsizetype bytes) { out_.reserve(bytes); }

private:
    void beforeValue();
    QByteArray out_;
    // Per open container: true until its first element is written.
    std::vector<bool> first_;
    bool afterKey_ = false;
};

}  // namespace kestrava
