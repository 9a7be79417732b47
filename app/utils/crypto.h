#pragma once

#include <QByteArray>
#include <QString>

namespace kestrava {

QByteArray sha256(const QByteArray& data);
// 64 lower-case hex digits.
QString sha256Hex(const QByteArray& data);

}  // namespace kestrava
