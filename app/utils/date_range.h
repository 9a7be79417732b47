#pragma once

#include <QDate>
#include <QString>

#include <cstdint>
#include <optional>

namespace kestrava {

// The periods of the reports and the insights, in the order they are offered.
enum class ReportPeriod { Daily, Weekly, Monthly, Yearly };

// "Daily", "Weekly", "Monthly", "Yearly".
QString periodName(ReportPeriod period);
// The period whose name is `name`, in any letter case; none for anything else.
std::optional<ReportPeriod> periodFromName(const QString& name);

// A span of time in milliseconds: a row belongs to it when startMs <= timestamp < endMs.
// Every bound is a local midnight of the calendar (or one millisecond before one), so a day
// with a clock change keeps all of its hours.
struct DateRange {
    std::int64_t startMs = 0;
    std::int64_t endMs = 0;
    QDate firstDay;  // the local day of startMs
    QDate lastDay;   // the last local day the range touches
    bool contains(std::int64_t ms) const { return ms >= startMs && ms < endMs; }
    bool operator==(const DateRange&) const = default;
};

// A report period ending `today` at 23:59:59.999: today alone, the last seven calendar days,
// the month so far or the year so far.
DateRange periodRange(ReportPeriod period, const QDate& today);

// The last day of the period of the same kind just before, or just after, the one ending on
// `end`: the day before or after, seven days earlier or later, the last day of the month before
// or after, 31 December of the year before or after. The reports step through past periods with
// it; periodRange of the result is that period (a whole month or year, unless it reaches today,
// which callers do not pass).
QDate earlierPeriodEnd(ReportPeriod period, const QDate& end);
QDate laterPeriodEnd(ReportPeriod period, const QDate& end);

// From the day's local midnight to the next day's.
DateRange dayRange(const QDate& day);

// The Monday of the week that holds `day`.
QDate weekStartOf(const QDate& day);
// Monday 00:00 to the next Monday 00:00 of the week that holds `day`.
DateRange weekRange(const QDate& day);

}  // namespace kestrava
