#pragma once

#include <QString>

#include <cstdint>

namespace kestrava {

// "1 line", "3 lines": a count with its noun in the number's form.
inline QString countOf(std::int64_t n, const char* one, const char* many) {
    return QStringLiteral("%1 %2").arg(n).arg(QString::fromLatin1(n == 1 ? one : many));
}

}  // namespace kestrava
