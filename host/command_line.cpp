/*
 * Decides from argv alone whether the program should run, print help, print its version or stop on
 * an unknown option. readCommandLine walks the arguments once. It skips the toolkit's own options,
 * the value after those that take one, and words without a dash. The first dash argument it does
 * not know ends the walk with a Usage result. answerCommandLine then writes the matching text and
 * turns it into an exit code, so main can return before any toolkit object exists.
 */
#include "host/command_line.h"

#include "build_config.h"

#include <array>
#include <cstdio>
#include <string_view>

namespace kestrava::host {

namespace {

// The toolkit takes these from the command line itself (single or double dash, value after a
// space or an '='); everything else starting with a dash is a mistake.
constexpr std::array<std::string_view, 16> kToolkitOptionsWithValue = {
    "platform",    "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry",
    "qwindowicon", "qwindowtitle",       "session",       "style",  "stylesheet",
    "display",     "geometry",           "name",          "title",  "visual",
    "ncols"};
constexpr std::array<std::string_view, 7> kToolkitFlags = {
    "reverse", "widgetcount", "nograb", "dograb", "sync", "cmap", "qmljsdebugger"};

constexpr const char* kUsage = "Usage: kestrava [--help] [--version] [toolkit options]\n";

constexpr const char* kHelp =
    "Usage: kestrava [OPTION]...\n"
    "Point of sale and bookkeeping for a small shop, fully offline.\n"
    "\n"
    "  -h, --help     show this help and exit\n"
    "  -v, --version  show the version and exit\n"
    "\n"
    "The toolkit's own options (for example -platform NAME or -style NAME) are accepted.\n"
    "\n"
    "The shop's data is kept in kestrava.db in the per-user data folder\n"
    "(~/.local/share/Kestrava/kestrava/ on Linux); backups go to\n"
    "Documents/Kestrava Backups. The same data can be worked on without a window\n"
    "with kestrava-cli (see kestrava-cli --help).\n";

// A linear scan, which is enough for lists this short.
template <std::size_t N>
bool contains(const std::array<std::string_view, N>& names, std::string_view name) {
    for (std::string_view n : names)
        if (n == name) return true;
    return false;
}

// True only when every byte was written and the flush succeeded, so a closed or full stdout makes
// help and version exit 1.
bool write(std::FILE* stream, const std::string& text) {
    return std::fwrite(text.data(), 1, text.size(), stream) == text.size() &&
           std::fflush(stream) == 0;
}

}  // namespace

CommandLine readCommandLine(int argc, const char* const* argv) {
    CommandLine line;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // Only a Run action is replaced, so "-v -h" shows the version. The walk still goes on, and
        // a later unknown option turns the result into Usage even after --help.
        if (arg == "--help" || arg == "-h") {
            // The first of help and version wins, as with most programs.
            if (line.action == CommandLine::Action::Run) line.action = CommandLine::Action::Help;
            continue;
        }
        if (arg == "--version" || arg == "-v") {
            if (line.action == CommandLine::Action::Run) line.action = CommandLine::Action::Version;
            continue;
        }
        // A lone "-" and anything without a leading dash are left for the application.
        if (arg.size() < 2 || arg.front() != '-') continue;  // passed on to the application
        // One or two dashes are stripped and any '=' part is cut off: "--style=Fusion" and
        // "-style" both give "style".
        std::string_view name = arg.substr(arg.starts_with("--") ? 2 : 1);
        const auto equals = name.find('=');
        const bool inlineValue = equals != std::string_view::npos;
        if (inlineValue) name = name.substr(0, equals);
        if (contains(kToolkitOptionsWithValue, name)) {
            // "-style Fusion" consumes "Fusion" too; when such an option is the last argument, the
            // loop simply ends.
            if (!inlineValue) ++i;  // skip its value
            continue;
        }
        if (contains(kToolkitFlags, name)) continue;
        return CommandLine{CommandLine::Action::Usage, std::string(arg)};
    }
    return line;
}

int answerCommandLine(const CommandLine& line) {
    switch (line.action) {
        case CommandLine::Action::Run:
            return 0;
        case CommandLine::Action::Help:
            return write(stdout, kHelp) ? 0 : 1;
        case CommandLine::Action::Version:
            return write(stdout, std::string("kestrava ") + build::kVersion + "\n") ? 0 : 1;
        case CommandLine::Action::Usage:
            write(stderr, "kestrava: unknown option '" + line.unknown + "'\n" + kUsage);
            return 2;
    }
    // Reached only for a value outside the four actions.
    return 2;
}

}  // namespace kestrava::host
