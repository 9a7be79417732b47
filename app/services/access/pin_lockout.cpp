/*
 * Keeps each account's run of wrong PINs as text in a key-value store, under the schedule's key
 * prefix, and turns that count into a wait that doubles from the schedule's first lock up to its
 * longest. Every call reads the record afresh and writes it back, so lockouts over the same store
 * and schedule agree. recordFailure stamps each wrong PIN with the time, remainingMs measures from
 * that stamp, and clear drops the key.
 */
#include "app/services/access/pin_lockout.h"

#include <QStringList>

#include <algorithm>

namespace kestrava {

// The fallbacks are function statics, so every lockout made without registered services in one run
// shares the same in-memory counts.
PinLockout PinLockout::current(const Schedule& schedule) {
    // Without registered services (a tool, a test that needs none) the count lasts this run.
    static MemoryStore fallbackStore;
    static SystemClock fallbackClock;
    const Platform& p = platform();
    return PinLockout(p.preferences ? *p.preferences : fallbackStore,
                      p.clock ? *p.clock : fallbackClock, schedule);
}

std::int64_t PinLockout::lockMsAfter(int failures, const Schedule& schedule) {
    if (failures < kFreeTries) return 0;
    // Sign-in example: 4 failures give 0, 5 give 30 s, 6 give 60 s, and 10 give 30,000 << 5 =
    // 960,000 ms, capped to 900,000 (15 min); at most 16 doublings keeps the shift well inside 64
    // bits.
    const int doublings = std::min(failures - kFreeTries, 16);
    return std::min(schedule.firstLockMs << doublings, schedule.longestLockMs);
}

// Always the sign-in prefix, whatever this object's schedule.
QString PinLockout::keyFor(std::int64_t userId) {
    return QString::fromLatin1(kSignIn.keyPrefix) + QString::number(userId);
}

QString PinLockout::key(std::int64_t userId) const {
    return QString::fromLatin1(schedule_.keyPrefix) + QString::number(userId);
}

// Stored as "failures,locked_at_ms" text, which every settings back end keeps as it is.
PinLockout::Record PinLockout::read(std::int64_t userId) const {
    const QStringList parts = store_.value(key(userId)).toString().split(QLatin1Char(','));
    Record r;
    // A missing key reads as empty text, which splits into one part, so it and any malformed or
    // negative record mean zero failures.
    if (parts.size() != 2) return r;
    bool okFailures = false;
    bool okAt = false;
    const int failures = parts[0].toInt(&okFailures);
    const qint64 at = parts[1].toLongLong(&okAt);
    if (!okFailures || !okAt || failures < 0) return r;
    r.failures = failures;
    r.lockedAtMs = at;
    return r;
}

void PinLockout::write(std::int64_t userId, const Record& record) {
    store_.setValue(key(userId),
                    QStringLiteral("%1,%2").arg(record.failures).arg(record.lockedAtMs));
}

std::int64_t PinLockout::remainingMs(std::int64_t userId) {
    Record r = read(userId);
    const std::int64_t lockMs = lockMsAfter(r.failures, schedule_);
    if (lockMs == 0) return 0;
    const std::int64_t now = clock_.nowMs();
    if (now < r.lockedAtMs) {
        // The clock went back: how much of the wait has passed is unknown, so it starts again.
        r.lockedAtMs = now;
        write(userId, r);
    }
    // Example: a 30 s lock stamped at 1,000,000 returns 20,000 at 1,010,000.
    return std::max<std::int64_t>(0, r.lockedAtMs + lockMs - now);
}

std::int64_t PinLockout::recordFailure(std::int64_t userId) {
    Record r = read(userId);
    r.failures += 1;
    r.lockedAtMs = clock_.nowMs();
    write(userId, r);
    return lockMsAfter(r.failures, schedule_);
}

int PinLockout::failures(std::int64_t userId) const {
    return read(userId).failures;
}

void PinLockout::clear(std::int64_t userId) {
    store_.remove(key(userId));
}

namespace {
const char* const kLockoutLead = "Too many wrong PINs.";
}

bool isLockoutMessage(const QString& text) {
    return text.startsWith(QLatin1String(kLockoutLead));
}

QString lockoutMessage(std::int64_t remainingMs) {
    // Rounded up: 1 ms shows as 0:01, and 61,500 ms becomes 62 s, shown as 1:02.
    const std::int64_t seconds = (std::max<std::int64_t>(0, remainingMs) + 999) / 1000;
    return QString::fromLatin1(kLockoutLead) + QStringLiteral(" Try again in %1:%2.")
                                                   .arg(seconds / 60)
                                                   .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

}  // namespace kestrava
