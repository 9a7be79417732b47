// The socket query needs Windows 10 1703 (as Qt 6 does); set before any header reads them.
#if defined(_WIN32) && !defined(NTDDI_VERSION) && !defined(_WIN32_WINNT)
#define _WIN32_WINNT 0x0A00
#define NTDDI_VERSION 0x0A000003
#endif

#include "app/platform/native/native_printer.h"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
// The socket header first: <windows.h> alone would bring in the old one, and the TCP header
// needs it.
#include <winsock2.h>

#include <mstcpip.h>
#include <windows.h>
#include <winspool.h>

#include <vector>
#else
#include <sys/ioctl.h>
#include <sys/socket.h>
#if defined(__linux__)
#include <linux/sockios.h>
#endif
#endif

namespace kestrava::native {

#ifdef _WIN32

namespace {
// The spooler's structures take writable strings.
std::vector<wchar_t> writable(const std::wstring& text) {
    // Copies the characters and appends a terminating null, because the vector alone holds no
    // terminator and the spooler reads C strings.
    std::vector<wchar_t> out(text.begin(), text.end());
    out.push_back(L'\0');
    return out;
}
}  // namespace

SpoolResult sendRawToQueue(const std::wstring& queue, std::string_view job,
                           const std::wstring& documentName) {
    std::vector<wchar_t> name = writable(queue);
    HANDLE printer = nullptr;
    // Any failure to open the queue is reported as NoSuchQueue, carrying the system error code.
    if (!OpenPrinterW(name.data(), &printer, nullptr))
        return {SpoolResult::Outcome::NoSuchQueue, GetLastError()};
    std::vector<wchar_t> docName = writable(documentName);
    std::vector<wchar_t> dataType = writable(L"RAW");
    // Level 1 document info: the job's name, no output file, and the RAW data type; level 1 is
    // what StartDocPrinterW is told below.
    DOC_INFO_1W info{docName.data(), nullptr, dataType.data()};
    bool ok = StartDocPrinterW(printer, 1, reinterpret_cast<LPBYTE>(&info)) != 0;
    DWORD error = ok ? 0 : GetLastError();
    if (ok) {
        ok = StartPagePrinter(printer) != 0;
        std::size_t done = 0;
        // WritePrinter may take fewer bytes than offered, so `done` advances by what was written;
        // a call that writes zero bytes counts as a failure, so the loop cannot spin forever.
        while (ok && done < job.size()) {
            const std::size_t left = job.size() - done;
            // Caps each call at 0x10000000 bytes so the count always fits the DWORD that
            // WritePrinter takes, whatever the job's size.
            const DWORD chunk = left > 0x10000000u ? 0x10000000u : static_cast<DWORD>(left);
            DWORD written = 0;
            ok =
                WritePrinter(printer, const_cast<char*>(job.data() + done), chunk, &written) != 0 &&
                written > 0;
            done += written;
        }
        // The error is read straight after the failing step, before the end calls can replace it;
        // a failed StartPagePrinter also lands here.
        if (!ok) error = GetLastError();
        // Page and document are ended even after a failed write so the spooler job is closed; an
        // EndDocPrinter failure only replaces the outcome when everything before it succeeded, so
        // the first error is kept.
        EndPagePrinter(printer);
        if (!EndDocPrinter(printer) && ok) {
            ok = false;
            error = GetLastError();
        }
    }
    // Reached on every path once OpenPrinterW succeeded, so the handle is always closed.
    ClosePrinter(printer);
    if (!ok) return {SpoolResult::Outcome::Failed, error};
    return {SpoolResult::Outcome::Sent, 0};
}

std::int64_t unacknowledgedBytes(std::intptr_t socket) {
#ifdef SIO_TCP_INFO
    // Version 0 asks SIO_TCP_INFO for a TCP_INFO_v0; any failure gives -1.
    DWORD version = 0;
    TCP_INFO_v0 info{};
    DWORD returned = 0;
    if (WSAIoctl(static_cast<SOCKET>(socket), SIO_TCP_INFO, &version, sizeof version, &info,
                 sizeof info, &returned, nullptr, nullptr) != 0)
        return -1;
    return static_cast<std::int64_t>(info.BytesInFlight);
#else
    (void)socket;
    return -1;
#endif
}

#else

// Non-Windows builds return a default SpoolResult, whose outcome is Unsupported.
SpoolResult sendRawToQueue(const std::wstring&, std::string_view, const std::wstring&) {
    return {};
}

std::int64_t unacknowledgedBytes(std::intptr_t socket) {
#if defined(__linux__)
    int queued = 0;
    // On Linux, SIOCOUTQ reports the bytes in the socket's send queue that are not yet
    // acknowledged.
    if (::ioctl(static_cast<int>(socket), SIOCOUTQ, &queued) != 0) return -1;
    return queued;
#elif defined(__APPLE__)
    int queued = 0;
    socklen_t size = sizeof queued;
    // On macOS, SO_NWRITE reports the bytes still held in the socket's send buffer.
    if (::getsockopt(static_cast<int>(socket), SOL_SOCKET, SO_NWRITE, &queued, &size) != 0)
        return -1;
    return queued;
#else
    (void)socket;
    return -1;
#endif
}

#endif

}  // namespace kestrava::native
