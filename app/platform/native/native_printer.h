#pragma once

// Printer and socket calls that differ between systems, without Qt (see native_file.h).

#include <cstdint>
#include <string>
#include <string_view>

namespace kestrava::native {

struct SpoolResult {
    enum class Outcome { Sent, NoSuchQueue, Failed, Unsupported };
    Outcome outcome = Outcome::Unsupported;
    unsigned long systemError = 0;  // the system's error code when it failed
};

// Windows: the job to the spooler printer `queue` with the RAW data type, so the bytes pass the
// driver untouched. Unsupported elsewhere (a CUPS queue is reached through lp).
SpoolResult sendRawToQueue(const std::wstring& queue, std::string_view job,
                           const std::wstring& documentName);

// Bytes written to a connected TCP socket that the other end has not acknowledged yet: those
// still queued here and those on the way. Zero once the printer has taken the whole job; -1 when
// the system cannot tell. On Windows only the bytes on the way are counted.
std::int64_t unacknowledgedBytes(std::intptr_t socket);

}  // namespace kestrava::native
