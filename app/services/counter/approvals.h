#pragma once

#include "app/platform/platform.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace kestrava {

class DatabaseHelper;

// The administrator's approval at the till: whether a step needs it and the check of the
// administrator's PIN. Wrong PINs here have a count of their own: after five in a row
// approvals are refused for 15 minutes, while the administrator's sign-in stays open (and a
// sign-in lockout does not stop approvals).
class ApprovalService {
  public:
    enum class Need {
        IfRequired,  // voids and returns: only while the shop's setting asks for it
        Always,      // what the administrator must always see (a sale over a credit limit)
    };
    enum class Result { Approved, WrongPin, Locked, NoAdministrator };
    struct Outcome {
        Result result = Result::WrongPin;
        QString approver;           // the administrator's name when approved
        std::int64_t lockedMs = 0;  // how long approvals are now refused for
    };

    ApprovalService(DatabaseHelper& store, KeyValueStore& preferences, const Clock& clock)
        : store_(store), preferences_(preferences), clock_(clock) {}
    // Over the store instance and the registered preferences and clock.
    static ApprovalService current();

    // False when nobody has to approve: the signed-in user (none: the administrator) is the
    // administrator, or the setting is off and the step only needs approval under it.
    bool needsApproval(std::optional<std::int64_t> signedInUserId, Need need);
    // Time left before approvals may be tried again; 0 when they may.
    std::int64_t lockedMs();
    // Checks the PIN against the administrator's stored hash. While locked the PIN is not
    // looked at. A right PIN clears the count of wrong ones.
    Outcome check(const QString& pin);

  private:
    std::optional<std::int64_t> adminId();

    DatabaseHelper& store_;
    KeyValueStore& preferences_;
    const Clock& clock_;
};

}  // namespace kestrava
