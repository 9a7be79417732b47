#pragma once

namespace kestrava::testing {

// A second program for the tests, run as `core_tests --hold-store PATH`: holds a store on PATH
// open the way the window does and runs what it is told, one command a line on standard input
// ("open", "sale", or one of the window's own reads of its file, see store_holder.cpp),
// answering each with "ok" or "error: ..." on standard output.
int holdStore(const char* path);

}  // namespace kestrava::testing
