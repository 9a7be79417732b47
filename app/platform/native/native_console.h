#pragma once

// Console calls that differ between systems, without Qt (see native_file.h).

namespace kestrava::native {

// Standard output passes bytes unchanged: on Windows a text-mode stream would turn each "\n"
// of a CSV line already ending in "\r\n" into "\r\r\n". Nothing to do elsewhere.
void setBinaryStandardOutput();

}  // namespace kestrava::native
