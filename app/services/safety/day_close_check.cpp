/*
 * Checks a database's day closes by replaying their hash chain in number order, counting figure
 * rows that name no close, and comparing the highest close held with the highest this device noted
 * as printed, which is kept per database in the preferences. checkDayCloses gathers all three into
 * a DayCloseReport, and text() turns that report into words. notePrintedClose only ever raises the
 * stored number, so after a restore from an older backup it stays above what the database holds,
 * and missingClosesText names the gap.
 */
#include "app/services/safety/day_close_check.h"

#include "app/db/counter/day_close_record.h"
#include "app/db/sqlite.h"
#include "app/platform/platform.h"
#include "app/services/safety/backup_service.h"
#include "app/utils/count_text.h"

#include <QStringList>

namespace kestrava {

namespace {

// The identity tag in the key gives each database its own highest printed number.
QString preferenceKey(std::int32_t identity) {
    return QStringLiteral("highest_close_printed_") + BackupService::identityTag(identity);
}

// Each check relies on the close before it, so the replay stops at the first break. previousHash
// starts empty, so the first close must name no earlier hash.
std::optional<DayCloseBreak> replay(const QList<db::DayClose>& closes) {
    QString previousHash;
    std::int64_t previousAt = 0;
    std::int64_t position = 0;
    for (const db::DayClose& c : closes) {
        ++position;
        const auto broken = [&](const QString& what) {
            return DayCloseBreak{position, c.number, what};
        };
        // The position counts from 1, so numbers must run 1, 2, 3 with no gap: closes 1, 2, 4
        // break at position 3, number 4.
        if (c.number != position)
            return broken(QStringLiteral("its number is %1 where %2 should come: closes were "
                                         "removed or added")
                              .arg(c.number)
                              .arg(position));
        if (c.prevHash != previousHash)
            return broken(position == 1
                              ? QStringLiteral("the first close names a close before it")
                              : QStringLiteral("it does not name the hash of the close before it"));
        // Equal times pass; only a close recorded earlier than the one before it breaks the chain.
        if (position > 1 && c.closedAt < previousAt)
            return broken(QStringLiteral("it is recorded as earlier than the close before it"));
        // The hash is recomputed from the stored prevHash and the close's text, so changing any
        // field or figure breaks it.
        if (c.hash != db::dayCloseHash(c.prevHash, db::dayCloseText(c)))
            return broken(QStringLiteral("its hash does not follow from what it says: the close "
                                         "or its figures were changed"));
        previousHash = c.hash;
        previousAt = c.closedAt;
    }
    return std::nullopt;
}

}  // namespace

QString DayCloseReport::text() const {
    if (!present) return QStringLiteral("This file has no day closes to check.");
    QStringList out;
    if (firstBreak)
        out << QStringLiteral("Day closes broken at close No. %1, number %2 of the %3 held: %4.")
                   .arg(firstBreak->number)
                   .arg(firstBreak->position)
                   .arg(closes)
                   .arg(firstBreak->what);
    if (strayFigures > 0)
        out << QStringLiteral("Day closes: %1 name a close that is not there.")
                   .arg(countOf(strayFigures, "row of figures", "rows of figures"));
    if (missing) out << *missing;
    if (out.isEmpty())
        return QStringLiteral("Day closes intact: %1").arg(countOf(closes, "close", "closes"));
    return out.join('\n');
}

DayCloseReport checkDayCloses(db::Connection& conn, std::optional<std::int64_t> highestPrinted) {
    DayCloseReport report;
    report.present = db::hasDayCloses(conn);
    if (!report.present) {
        report.missing = missingClosesText(0, highestPrinted);
        return report;
    }
    const QList<db::DayClose> closes = db::readDayCloses(conn);
    report.closes = closes.size();
    // The highest number is the maximum over all closes, not the last one read, so missing closes
    // are still judged when the chain is broken.
    for (const db::DayClose& c : closes) report.highest = std::max(report.highest, c.number);
    report.firstBreak = replay(closes);
    // These are rows of figures whose close number is absent from day_closes.
    auto stray = conn.prepare("SELECT count(*) FROM day_close_figures WHERE number NOT IN "
                              "(SELECT number FROM day_closes)");
    if (stray.step()) report.strayFigures = stray.int64(0);
    report.missing = missingClosesText(report.highest, highestPrinted);
    return report;
}

std::optional<std::int64_t> highestPrintedClose(const KeyValueStore& prefs, std::int32_t identity) {
    const QVariant v = prefs.value(preferenceKey(identity));
    bool ok = false;
    const qint64 n = v.toLongLong(&ok);
    // An unset, non-numeric or below-1 value counts as nothing printed.
    if (!v.isValid() || !ok || n < 1) return std::nullopt;
    return n;
}

void notePrintedClose(KeyValueStore& prefs, std::int32_t identity, std::int64_t number) {
    // A reprint of an older or the same close leaves the stored number as it is.
    if (highestPrintedClose(prefs, identity).value_or(0) >= number) return;
    prefs.setValue(preferenceKey(identity), QVariant::fromValue<qint64>(number));
}

std::optional<QString> missingClosesText(std::int64_t held, std::optional<std::int64_t> printed) {
    // With held 5 and printed 6 this gives "Day close No. 6 is missing". With printed 8 it gives
    // "Day closes No. 6 to 8 are missing". When printed is 5 or less, it gives nothing.
    if (!printed || *printed <= held) return std::nullopt;
    const QString numbers = *printed == held + 1
                                ? QStringLiteral("Day close No. %1 is missing").arg(*printed)
                                : QStringLiteral("Day closes No. %1 to %2 are missing")
                                      .arg(held + 1)
                                      .arg(*printed);
    return QStringLiteral("%1: this device printed closes up to No. %2, but the database holds "
                          "%3. It was most likely restored from a backup taken before them (or "
                          "they were deleted); their printed slips are the only record left.")
        .arg(numbers)
        .arg(*printed)
        .arg(held == 0 ? QStringLiteral("none") : QStringLiteral("closes only up to No. %1").arg(held));
}

}  // namespace kestrava
