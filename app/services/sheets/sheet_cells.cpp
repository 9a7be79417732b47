/*
 * Turns stored cell values into CSV text and converts epoch milliseconds into local calendar
 * fields without asking the time zone for every instant. A caller keeps one LocalClock across a
 * whole table and passes it to csvCellText for each cell, so the cached UTC offset carries over
 * from row to row. Date and time cells go through LocalClock::at, which splits the local
 * milliseconds into a day count and a time of day and hands the day count to civilFromDays.
 * refuseUnlessRegularFile stands apart and is checked before an export target is written.
 */
#include "app/services/sheets/sheet_cells.h"

#include "app/utils/money.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <cmath>
#include <optional>
#include <stdexcept>

namespace kestrava {

namespace {

constexpr std::int64_t kQuarterHourMs = 15 * 60 * 1000;

// Rounds toward negative infinity, not toward zero: floorDiv(-1, 1000) is -1 where -1 / 1000 is 0,
// so instants before 1970 fall into the right day and quarter hour.
std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
    const std::int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// Civil date of a day count since 1970-01-01 (proleptic Gregorian).
void civilFromDays(std::int64_t z, int& y, int& m, int& d) {
    z += 719468;
    const std::int64_t era = floorDiv(z, 146097);
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // mp counts months from March, so mp 10 and 11 are January and February, which belong to the
    // following year; hence the +1 on y below.
    const unsigned mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2 ? 1 : 0));
}

QString pad2(int v) {
    return QString::number(v).rightJustified(2, QLatin1Char('0'));
}

}  // namespace

LocalStamp LocalClock::at(std::int64_t ms) {
    const std::int64_t bucket = floorDiv(ms, kQuarterHourMs);
    // bucket_ starts at the lowest int64, so the first call always asks the time zone.
    if (bucket != bucket_) {
        bucket_ = bucket;
        // The offset is read at the start of the quarter hour and used for every instant inside
        // it, e.g. any ms from 09:00:00.000 to 09:14:59.999 UTC.
        offsetMs_ =
            std::int64_t{QDateTime::fromMSecsSinceEpoch(bucket * kQuarterHourMs).offsetFromUtc()} *
            1000;
    }
    const std::int64_t local = ms + offsetMs_;
    // floorDiv keeps inDay in 0..86,399,999 even when local is negative.
    const std::int64_t days = floorDiv(local, 86'400'000);
    const std::int64_t inDay = local - days * 86'400'000;
    LocalStamp t;
    civilFromDays(days, t.year, t.month, t.day);
    t.hour = static_cast<int>(inDay / 3'600'000);
    t.minute = static_cast<int>(inDay / 60'000 % 60);
    t.second = static_cast<int>(inDay / 1000 % 60);
    t.msec = static_cast<int>(inDay % 1000);
    return t;
}

std::optional<double> moneyAtCents(double amount) {
    if (!std::isfinite(amount)) return std::nullopt;
    return static_cast<double>(toCents(amount)) / 100.0;
}

QString csvCellText(const SheetCell& cell, CellKind kind, LocalClock& clock) {
    if (std::holds_alternative<std::monostate>(cell)) return {};
    if (const auto* text = std::get_if<QString>(&cell)) return *text;
    if (const auto* yes = std::get_if<bool>(&cell))
        return *yes ? QStringLiteral("Yes") : QStringLiteral("No");
    double real = 0.0;
    std::int64_t whole = 0;
    const bool isReal = std::holds_alternative<double>(cell);
    if (isReal) {
        real = std::get<double>(cell);
        // A real instant is truncated toward zero, so a fractional millisecond is dropped before
        // the date is worked out.
        whole = static_cast<std::int64_t>(real);
    } else {
        whole = std::get<std::int64_t>(cell);
        real = static_cast<double>(whole);
    }
    switch (kind) {
        case CellKind::Money:
            if (!std::isfinite(real)) return {};
            return centsText(toCents(real));
        case CellKind::Price: {
            if (!std::isfinite(real)) return {};
            // Shortest digits, then padded to two decimals: 4.5 becomes "4.50", 4 becomes "4.00",
            // and 1.2345 stays "1.2345".
            QString s = QString::number(real, 'f', QLocale::FloatingPointShortest);
            const qsizetype point = s.indexOf(QLatin1Char('.'));
            if (point < 0)
                s += QStringLiteral(".00");
            else if (s.size() - point == 2)
                s += QLatin1Char('0');
            return s;
        }
        case CellKind::Rate:
            if (!std::isfinite(real)) return {};
            return QString::number(real, 'g', QLocale::FloatingPointShortest);
        case CellKind::DateTime:
        case CellKind::Date: {
            const LocalStamp t = clock.at(whole);
            QString s = QString::number(t.year) + QLatin1Char('-') + pad2(t.month) +
                        QLatin1Char('-') + pad2(t.day);
            if (kind == CellKind::DateTime)
                s += QLatin1Char(' ') + pad2(t.hour) + QLatin1Char(':') + pad2(t.minute) +
                     QLatin1Char(':') + pad2(t.second);
            return s;
        }
        case CellKind::YesNo:
            return whole != 0 ? QStringLiteral("Yes") : QStringLiteral("No");
        case CellKind::Integer:
        case CellKind::Text:
            break;
    }
    // Integer and Text cells, and any kind not handled above, print the number as it is: whole
    // numbers without a point, reals in their shortest form.
    return isReal ? QString::number(real, 'g', QLocale::FloatingPointShortest)
                  : QString::number(whole);
}

void refuseUnlessRegularFile(const QString& path) {
    const QFileInfo info(path);
    // A path that does not exist passes, so a new file may be created.
    if (info.exists() && !info.isFile())
        throw std::runtime_error(
            QStringLiteral("Could not write %1: it is not a regular file (a folder, a device or "
                           "a pipe); give the name of a new or ordinary file")
                .arg(QDir::toNativeSeparators(path))
                .toStdString());
}

}  // namespace kestrava
