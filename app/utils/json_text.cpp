/*
 * Writes JSON text by hand: formatReal prints finite doubles with shortest round-trip digits,
 * appendJsonString escapes strings as UTF-8, and JsonWriter appends tokens to its buffer.
 * JsonWriter keeps one flag per open object or array telling whether it is still empty, plus a
 * flag for a key just written; beforeValue reads them to put commas only between items. Each begin
 * must be matched by its end.
 */
#include "app/utils/json_text.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace kestrava {

QByteArray formatReal(double value) {
    if (!std::isfinite(value)) throw std::domain_error("a real number must be finite");
    // Zero is handled alone so that negative zero keeps its sign.
    if (value == 0.0) return std::signbit(value) ? "-0.0" : "0.0";

    // Shortest round-trip digits and exponent, then laid out in our own form.
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    const std::string_view sci(buf, static_cast<std::size_t>(res.ptr - buf));
    const bool negative = sci.front() == '-';
    const std::size_t ePos = sci.find('e');
    std::string digits;
    for (char c : sci.substr(negative ? 1 : 0, ePos - (negative ? 1 : 0)))
        if (c != '.') digits.push_back(c);
    const int exp10 = std::atoi(std::string(sci.substr(ePos + 1)).c_str());
    const int k = static_cast<int>(digits.size());
    // Example: 1234.5 is "1.2345e+03", so digits "12345", k 5, exp10 3 and n 4, which takes the
    // second layout and gives "1234.5".
    const int n = exp10 + 1;  // value = 0.digits x 10^n

    std::string out = negative ? "-" : "";
    // Whole numbers up to 21 digits get trailing zeros and ".0", e.g. 100 gives "100.0".
    if (k <= n && n <= 21) {
        out += digits;
        out.append(static_cast<std::size_t>(n - k), '0');
        out += ".0";
    } else if (0 < n && n <= 21) {
        out += digits.substr(0, static_cast<std::size_t>(n));
        out += '.';
        out += digits.substr(static_cast<std::size_t>(n));
    } else if (-6 < n && n <= 0) {
        out += "0.";
        out.append(static_cast<std::size_t>(-n), '0');
        out += digits;
    } else {
        out += digits[0];
        if (k > 1) {
            out += '.';
            out += digits.substr(1);
        }
        out += 'e';
        // The exponent always carries a sign, e.g. 1e-7 gives "1e-7" and 1e22 gives "1e+22".
        out += n - 1 >= 0 ? '+' : '-';
        out += std::to_string(std::abs(n - 1));
    }
    return QByteArray(out.data(), static_cast<qsizetype>(out.size()));
}

void appendJsonString(QByteArray& out, const QString& value) {
    static const char* hex = "0123456789abcdef";
    const QByteArray utf8 = value.toUtf8();
    out.append('"');
    for (char c : utf8) {
        const auto u = static_cast<unsigned char>(c);
        switch (c) {
            case '"': out.append("\\\""); break;
            case '\\': out.append("\\\\"); break;
            case '\b': out.append("\\b"); break;
            case '\t': out.append("\\t"); break;
            case '\n': out.append("\\n"); break;
            case '\f': out.append("\\f"); break;
            case '\r': out.append("\\r"); break;
            default:
                if (u < 0x20) {
                    out.append("\\u00");
                    out.append(hex[u >> 4]);
                    out.append(hex[u & 0xF]);
                } else {
                    out.append(c);
                }
        }
    }
    out.append('"');
}

void JsonWriter::beforeValue() {
    // A value right after a key takes no comma; the key already took the separator.
    if (afterKey_) {
        afterKey_ = false;
        return;
    }
    // At top level nothing gets a comma; inside a container every item but the first is preceded
    // by one.
    if (!first_.empty()) {
        if (!first_.back()) out_.append(',');
        first_.back() = false;
    }
}

JsonWriter& JsonWriter::beginObject() {
    beforeValue();
    out_.append('{');
    first_.push_back(true);
    return *this;
}

JsonWriter& JsonWriter::endObject() {
    out_.append('}');
    first_.pop_back();
    return *this;
}

JsonWriter& JsonWriter::beginArray() {
    beforeValue();
    out_.append('[');
    first_.push_back(true);
    return *this;
}

JsonWriter& JsonWriter::endArray() {
    out_.append(']');
    first_.pop_back();
    return *this;
}

JsonWriter& JsonWriter::key(const char* name) {
    beforeValue();
    appendJsonString(out_, QString::fromUtf8(name));
    out_.append(':');
    afterKey_ = true;
    return *this;
}

JsonWriter& JsonWriter::value(std::int64_t v) {
    beforeValue();
    out_.append(QByteArray::number(static_cast<qlonglong>(v)));
    return *this;
}

JsonWriter& JsonWriter::value(double v) {
    const QByteArray text = formatReal(v);  // throws before anything is appended
    beforeValue();
    out_.append(text);
    return *this;
}

JsonWriter& JsonWriter::value(const QString& v) {
    beforeValue();
    appendJsonString(out_, v);
    return *this;
}

JsonWriter& JsonWriter::null() {
    beforeValue();
    out_.append("null");
    return *this;
}

}  // namespace kestrava
