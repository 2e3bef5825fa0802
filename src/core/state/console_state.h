// Run state of the door console device (standard input and output once installed).
#pragma once

#include <array>
#include <cstdint>

#include "util/pstring.h"

namespace comm {
inline constexpr int kConsoleBufferSize = 128;
struct ConsoleState {
  bool installed = false;                // standard input and output are the door console
  std::array<uint8_t, kConsoleBufferSize> outBuffer{};
  int outPos = 0;                        // bytes buffered for output
  std::array<uint8_t, kConsoleBufferSize> inBuffer{};
  int inPos = 0, inEnd = 0;              // next byte handed out, valid bytes
  PString abortKeys;                     // empty: none; first byte 0: output aborted
};
}  // namespace comm
