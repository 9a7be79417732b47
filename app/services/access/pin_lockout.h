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
class PinLockout {
  public:
    static constexpr int kFreeTries = 5;
    static constexpr std::int64_t kFirstLockMs = 30'000;
    static constexpr std::int64_t kLongestLockMs = 15 * 60'000;

    PinLockout(KeyValueStore& store, const Clock& clock) : store_(store), clock_(clock) {}
    // Over the registered preferences and clock.
    static PinLockout current();

    // How long the lock that follows `failures` wrong PINs in a row lasts; 0 below kFreeTries.
    static std::int64_t lockMsAfter(int failures);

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

    static QString keyFor(std::int64_t userId);

  private:
    struct Record {
        int failures = 0;
        std::int64_t lockedAtMs = 0;
    };
    Record read(std::int64_t userId) const;
    void write(std::int64_t userId, const Record& record);

    KeyValueStore& store_;
    const Clock& clock_;
};

// "Too many wrong PINs. Try again in 0:30." with the time rounded up to the second.
QString lockoutMessage(std::int64_t remainingMs);
bool isLockoutMessage(const QString& text);

}  // namespace kestrava
