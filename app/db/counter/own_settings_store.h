#pragma once

#include <QString>

#include <optional>

namespace kestrava {

class DatabaseHelper;

// Settings kept in the shop's database (own_settings) rather than in one computer's
// preferences: they travel with a backup and a restore.
namespace own_settings {

// Voids and returns made by a cashier wait for the administrator's PIN. Off when never set.
inline constexpr const char* kApprovalsRequired = "approvals_required";

std::optional<QString> value(DatabaseHelper& store, const char* key);
void setValue(DatabaseHelper& store, const char* key, const QString& value);

bool approvalsRequired(DatabaseHelper& store);
void setApprovalsRequired(DatabaseHelper& store, bool on);

}  // namespace own_settings
}  // namespace kestrava
