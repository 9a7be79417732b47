// The few calls that differ between systems, each behind its platform's macro with the
// counterpart written out.
#include "cli/terminal.h"

#include <cstdio>
#include <string>

#ifdef _WIN32
#include <io.h>
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <termios.h>
#include <unistd.h>
#endif

namespace kestrava::cli {

namespace {

// Turns echo off on a terminal for as long as it lives; does nothing on anything else.
class EchoOff {
  public:
#ifdef _WIN32
    explicit EchoOff(FILE* in) : handle_(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(in)))) {
        active_ = handle_ != INVALID_HANDLE_VALUE && GetConsoleMode(handle_, &old_) != 0;
        if (active_) SetConsoleMode(handle_, old_ & ~static_cast<DWORD>(ENABLE_ECHO_INPUT));
    }
    ~EchoOff() {
        if (active_) SetConsoleMode(handle_, old_);
    }
#else
    explicit EchoOff(FILE* in) : fd_(fileno(in)) {
        active_ = tcgetattr(fd_, &old_) == 0;
        if (active_) {
            termios quiet = old_;
            quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
            tcsetattr(fd_, TCSAFLUSH, &quiet);
        }
    }
    ~EchoOff() {
        if (active_) tcsetattr(fd_, TCSAFLUSH, &old_);
    }
#endif
    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;

  private:
#ifdef _WIN32
    HANDLE handle_;
    DWORD old_ = 0;
#else
    int fd_;
    termios old_{};
#endif
    bool active_ = false;
};

// The terminal itself, even when standard input is redirected; null when there is none.
FILE* openTerminal() {
#ifdef _WIN32
    return std::fopen("CONIN$", "r");
#else
    return std::fopen("/dev/tty", "r+");
#endif
}

}  // namespace

std::optional<QString> readHiddenLine(const char* prompt) {
    FILE* tty = openTerminal();
    FILE* in = tty ? tty : stdin;
    // On Windows the console's input handle cannot be written to; the prompt goes to stderr.
#ifdef _WIN32
    FILE* promptOut = stderr;
#else
    FILE* promptOut = tty ? tty : stderr;
#endif
    std::fputs(prompt, promptOut);
    std::fflush(promptOut);
    std::string line;
    bool got = false;
    {
        const EchoOff quiet(in);
        for (int c = std::fgetc(in); c != EOF; c = std::fgetc(in)) {
            got = true;
            if (c == '\n') break;
            line.push_back(static_cast<char>(c));
        }
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::fputs("\n", promptOut);
    if (tty) std::fclose(tty);
    if (!got) return std::nullopt;
    return QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size()));
}

bool stderrIsTerminal() {
#ifdef _WIN32
    return _isatty(_fileno(stderr)) != 0;
#else
    return isatty(fileno(stderr)) != 0;
#endif
}

}  // namespace kestrava::cli
