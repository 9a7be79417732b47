#pragma once

// File calls that differ between systems, without Qt so that the Windows side can be compiled
// on any machine with a cross compiler.

#include <filesystem>
#include <string>

namespace kestrava::native {

// Puts `source` in the place of `target` in one step: whoever opens `target` sees the old file
// or the new one, never none. The rename is on the disk before this returns (Windows; on POSIX
// the caller syncs the folder). False with `error` set when it failed; nothing moved then.
bool replaceFile(const std::filesystem::path& source, const std::filesystem::path& target,
                 std::string* error = nullptr);

}  // namespace kestrava::native
