#pragma once

#include <QString>

#include <optional>

namespace kestrava::cli {

// One line typed at the terminal with echo off (read from standard input when there is no
// terminal); none at the end of input.
std::optional<QString> readHiddenLine(const char* prompt);

// Standard error is a terminal (a progress line there is worth drawing).
bool stderrIsTerminal();

}  // namespace kestrava::cli
