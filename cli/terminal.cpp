#include "cli/terminal.h"

#include <cstdio>
#include <string>

#include <termios.h>
#include <unistd.h>

namespace kestrava::cli {

std::optional<QString> readHiddenLine(const char* prompt) {
    FILE* tty = std::fopen("/dev/tty", "r+");
    FILE* in = tty ? tty : stdin;
    FILE* promptOut = tty ? tty : stderr;
    std::fputs(prompt, promptOut);
    std::fflush(promptOut);
    termios old{};
    const int fd = fileno(in);
    const bool isTerm = tcgetattr(fd, &old) == 0;
    if (isTerm) {
        termios quiet = old;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        tcsetattr(fd, TCSAFLUSH, &quiet);
    }
    std::string line;
    bool got = false;
    for (int c = std::fgetc(in); c != EOF; c = std::fgetc(in)) {
        got = true;
        if (c == '\n') break;
        line.push_back(static_cast<char>(c));
    }
    if (isTerm) tcsetattr(fd, TCSAFLUSH, &old);
    std::fputs("\n", promptOut);
    if (tty) std::fclose(tty);
    if (!got) return std::nullopt;
    return QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size()));
}

}  // namespace kestrava::cli
