/*
 * Names report periods, turns a period and a day into a millisecond range bounded by local
 * midnights, and steps period ends backwards and forwards. Every range is built by days from
 * localMidnightMs of the first day and of the day after the last, so days with a clock change keep
 * their real length; periodRange then pulls the end back by one millisecond.
 */
#include "app/utils/date_range.h"

#include "app/utils/ledger/ledger_format.h"

namespace kestrava {

QString periodName(ReportPeriod period) {
    switch (period) {
        case ReportPeriod::Daily:
            return QStringLiteral("Daily");
        case ReportPeriod::Weekly:
            return QStringLiteral("Weekly");
        case ReportPeriod::Monthly:
            return QStringLiteral("Monthly");
        case ReportPeriod::Yearly:
            return QStringLiteral("Yearly");
    }
    // Reached only for a value outside the enumeration; gives an empty name.
    return {};
}

std::optional<ReportPeriod> periodFromName(const QString& name) {
    for (ReportPeriod p :
         {ReportPeriod::Daily, ReportPeriod::Weekly, ReportPeriod::Monthly, ReportPeriod::Yearly})
        if (name.compare(periodName(p), Qt::CaseInsensitive) == 0) return p;
    return std::nullopt;
}

namespace {
// Whole calendar days first..last; the end is the midnight after `last`.
DateRange days(const QDate& first, const QDate& last) {
    return {localMidnightMs(first), localMidnightMs(last.addDays(1)), first, last};
}
}  // namespace

DateRange periodRange(ReportPeriod period, const QDate& today) {
    QDate first = today;
    switch (period) {
        case ReportPeriod::Daily:
            break;
        case ReportPeriod::Weekly:
            // Six days back plus today makes seven days, e.g. the 14th starts on the 8th.
            first = today.addDays(-6);
            break;
        case ReportPeriod::Monthly:
            first = QDate(today.year(), today.month(), 1);
            break;
        case ReportPeriod::Yearly:
            first = QDate(today.year(), 1, 1);
            break;
    }
    DateRange range = days(first, today);
    // The period ends at 23:59:59.999, and a row stamped exactly then falls outside it.
    range.endMs -= 1;
    return range;
}

namespace {
QDate movedPeriodEnd(ReportPeriod period, const QDate& end, int by) {
    switch (period) {
        case ReportPeriod::Daily:
            return end.addDays(by);
        case ReportPeriod::Weekly:
            return end.addDays(7 * by);
        case ReportPeriod::Monthly: {
            // The first of the month after the one wanted, less a day.
            const QDate first(end.year(), end.month(), 1);
            // Example: from 15 March by -1, first is 1 March, plus zero months stays 1 March, and
            // less a day is the last day of February.
            return first.addMonths(by + 1).addDays(-1);
        }
        case ReportPeriod::Yearly:
            return QDate(end.year() + by, 12, 31);
    }
    return end;
}
}  // namespace

QDate earlierPeriodEnd(ReportPeriod period, const QDate& end) {
    return movedPeriodEnd(period, end, -1);
}

QDate laterPeriodEnd(ReportPeriod period, const QDate& end) {
    return movedPeriodEnd(period, end, 1);
}

DateRange dayRange(const QDate& day) {
    return days(day, day);
}

QDate weekStartOf(const QDate& day) {
    // dayOfWeek is 1 for Monday to 7 for Sunday, so a Sunday moves back six days.
    return day.addDays(1 - day.dayOfWeek());
}

DateRange weekRange(const QDate& day) {
    const QDate monday = weekStartOf(day);
    return days(monday, monday.addDays(6));
}

}  // namespace kestrava
