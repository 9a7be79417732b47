/*
 * On Windows, flushes standard output and switches it to binary mode; elsewhere the call does
 * nothing.
 */
#include "app/platform/native/native_console.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#endif

namespace kestrava::native {

void setBinaryStandardOutput() {
#ifdef _WIN32
    std::fflush(stdout);
    _setmode(_fileno(stdout), _O_BINARY);
#endif
}

}  // namespace kestrava::native
