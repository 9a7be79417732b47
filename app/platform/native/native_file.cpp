#include "app/platform/native/native_file.h"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <cerrno>
#include <cstdio>
#include <cstring>
#endif

namespace kestrava::native {

bool replaceFile(const std::filesystem::path& source, const std::filesystem::path& target,
                 std::string* error) {
#ifdef _WIN32
    // One move that replaces: deleting the target first and renaming after would leave no
    // file at all if the machine stopped in between.
    if (MoveFileExW(source.c_str(), target.c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0)
        return true;
    if (error) *error = "Windows error " + std::to_string(GetLastError());
    return false;
#else
    if (std::rename(source.c_str(), target.c_str()) == 0) return true;
    if (error) *error = std::strerror(errno);
    return false;
#endif
}

}  // namespace kestrava::native
