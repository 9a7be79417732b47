/*
 * Decides whether a signed-in user needs the administrator's approval and checks the
 * administrator's PIN for it. Wrong PINs are counted by a PinLockout kept in the preferences
 * store. current() builds a service from the registered platform services and falls back to a
 * process-wide memory store and clock. check consults the lockout before verifying the PIN,
 * records a failure on a wrong PIN and clears the count on success.
 */
#include "app/services/counter/approvals.h"

#include "app/db/counter/own_settings_store.h"
#include "app/db/database_helper.h"
#include "app/services/access/pin_lockout.h"

namespace kestrava {

ApprovalService ApprovalService::current() {
    // Without registered services (a tool, a test that needs none) the count lasts this run.
    static MemoryStore fallbackStore;
    static SystemClock fallbackClock;
    const Platform& p = platform();
    return ApprovalService(DatabaseHelper::instance(),
                           p.preferences ? *p.preferences : fallbackStore,
                           p.clock ? *p.clock : fallbackClock);
}

std::optional<std::int64_t> ApprovalService::adminId() {
    const std::optional<AppUser> admin = store_.getAdminUser();
    return admin ? admin->id : std::nullopt;
}

bool ApprovalService::needsApproval(std::optional<std::int64_t> signedInUserId, Need need) {
    // No signed-in user and the administrator themself both skip approval.
    if (!signedInUserId || signedInUserId == adminId()) return false;
    // Need::Always forces approval; otherwise the shop's own setting decides.
    return need == Need::Always || own_settings::approvalsRequired(store_);
}

std::int64_t ApprovalService::lockedMs() {
    const std::optional<std::int64_t> admin = adminId();
    // With no administrator there is nothing to lock, so 0 is returned.
    if (!admin) return 0;
    return PinLockout(preferences_, clock_, PinLockout::kApprovals).remainingMs(*admin);
}

ApprovalService::Outcome ApprovalService::check(const QString& pin) {
    const std::optional<AppUser> admin = store_.getAdminUser();
    // An inactive or id-less administrator counts as none.
    if (!admin || !admin->id || !admin->active) return {Result::NoAdministrator, {}, 0};
    PinLockout lockout(preferences_, clock_, PinLockout::kApprovals);
    // A locked administrator gets no PIN check at all, even with the right PIN.
    if (const std::int64_t left = lockout.remainingMs(*admin->id); left > 0)
        return {Result::Locked, {}, left};
    const std::optional<AppUser> approver = store_.verifyUserPin(*admin->id, pin);
    if (!approver) {
        const std::int64_t lockMs = lockout.recordFailure(*admin->id);
        // A failure that starts a lock reports Locked with its duration; otherwise it reports
        // WrongPin.
        return {lockMs > 0 ? Result::Locked : Result::WrongPin, {}, lockMs};
    }
    lockout.clear(*admin->id);
    return {Result::Approved, approver->name, 0};
}

}  // namespace kestrava
