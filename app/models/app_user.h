#pragma once

#include "app/models/record_map.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace kestrava {

inline constexpr const char* kRoleAdmin = "ADMIN";
inline constexpr const char* kRoleCashier = "CASHIER";

// An account from the users table. The PIN hash and role stay in the store.
struct AppUser {
    std::optional<std::int64_t> id;
    QString name;
    bool active = true;

    RecordMap toMap() const {
        return {{"id", optionalToVariant(id)}, {"name", name}, {"active", active ? 1 : 0}};
    }
    bool operator==(const AppUser&) const = default;
};

}  // namespace kestrava
