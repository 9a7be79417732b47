#pragma once

#include "app/platform/platform.h"

#include <QString>

#include <cstdint>

namespace kestrava {

// Slows PIN guessing down, one account at a time: after kFreeTries wrong PINs in a row the
// account's sign-in is refused for 30 s, and each further wrong PIN doubles the wait up to
// 15 minutes. The count and the moment of the lock live in the preferences, so closing the
// program does not reset them. Other accounts are not affected: one person guessing cannot
// stop the till.
// Another count with a schedule of its own (the till's approvals) keeps it under its own keys,
// so it never locks a sign-in, nor a sign-in it.
class PinLockout {
  public:
    static constexpr int kFreeTries = 5;
    static constexpr std::int64_t kFirstLockMs = 30'000;
    static constexpr std::int64_t kLongestLockMs = 15 * 60'000;

    struct Schedule {
        const char* keyPrefix;
        std::int64_t firstLockMs;
        std::int64_t longestLockMs;
    };
    static constexpr Schedule kSignIn{"pin_lockout_", kFirstLockMs, kLongestLockMs};
    // Approvals at the till: a full quarter of an hour from the fifth wrong PIN on.
    static constexpr Schedule kApprovals{"approval_lockout_", 15 * 60'000, 15 * 60'000};

    PinLockout(KeyValueStore& store, const Clock& clock, const Schedule& schedule = kSignIn)
        : store_(store), clock_(clock), schedule_(schedule) {}
    // Over the registered preferences and clock.
    static PinLockout current(const Schedule& schedule = kSignIn);

    // How long the lock that follows `failures` wrong PINs in a row lasts; 0 below kFreeTries.
    static std::int64_t lockMsAfter(int failures, const Schedule& schedule = kSignIn);

    // The time left before the account may try again; 0 when it is not locked. A clock that
    // was moved back to before the lock restarts the wait from now, so it never shortens it.
    std::int64_t remainingMs(std::int64_t userId);
    // Counts a wrong PIN (callers do not count tries made while locked) and returns the time
    // the account is now locked for, or 0.
    std::int64_t recordFailure(std::int64_t userId);
    // Wrong PINs in a row so far.
    int failures(std::int64_t userId) const;
    // A right PIN, the administrator lifting the lock, or a new PIN from the command line.
    void clear(std::int64_t userId);

    // The sign-in's key; key() is this count's.
    static QString keyFor(std::int64_t userId);
    QString key(std::int64_t userId) const;

  private:
    struct Record {
        int failures = 0;
        std::int64_t lockedAtMs = 0;
    };
    Record read(std::int64_t userId) const;
    void write(std::int64_t userId, const Record& record);

    KeyValueStore& store_;
    const Clock& clock_;
    Schedule schedule_;
};

// "Too many wrong PINs. Try again in 0:30." with the time rounded up to the second.
QString lockoutMessage(std::int64_t remainingMs);
bool isLockoutMessage(const QString& text);

}  // namespace kestrava
