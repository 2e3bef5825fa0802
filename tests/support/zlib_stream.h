// Compressed bytes, as a hostile telnet caller sends them after asking for compression.
#pragma once

#include <string>

namespace testsupport {

// text compressed by zlib at level 9 (a zlib stream, header and all).
std::string ZlibCompressed(const std::string& text);

}  // namespace testsupport
