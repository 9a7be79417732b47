#pragma once

#include "app/db/own_schema.h"

#include <initializer_list>
#include <string>
#include <string_view>

namespace kestrava::testing {

// SQL that drops every table of the program's own but `keep`, as a file written by an older
// version lacks the later ones (with an empty `keep`, a file from before them all); `then` runs
// after.
inline std::string dropOwnTablesBut(std::initializer_list<std::string_view> keep,
                                    std::string_view then = {}) {
    std::string sql;
    for (const char* const* t = db::ownTableNames(); *t; ++t) {
        bool kept = false;
        for (std::string_view k : keep) kept = kept || k == *t;
        if (!kept) sql += std::string("DROP TABLE ") + *t + ";";
    }
    sql += then;
    return sql;
}

}  // namespace kestrava::testing
