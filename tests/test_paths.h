#pragma once

// The programs under test, built beside the tests. The paths live in one generated source of the
// build folder, so no other test source changes with the folder (and the compiler cache serves
// every build folder alike).
const char* kestravaCliPath();
const char* kestravaProgramPath();

#define KESTRAVA_CLI_PATH (kestravaCliPath())
#define KESTRAVA_PROGRAM_PATH (kestravaProgramPath())
