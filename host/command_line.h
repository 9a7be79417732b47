#pragma once

#include <string>

namespace kestrava::host {

// What the program's own options ask for. Read from argv before the toolkit starts, so that
// --help and --version work without a display.
struct CommandLine {
    enum class Action { Run, Help, Version, Usage };
    Action action = Action::Run;
    std::string unknown;  // the offending argument when action is Usage
};

CommandLine readCommandLine(int argc, const char* const* argv);

// Answers Help, Version and Usage on stdout/stderr and returns the exit code: 0 after help or
// version, 1 when that text could not be written, 2 for an unknown option.
int answerCommandLine(const CommandLine& line);

}  // namespace kestrava::host
