// Run state of the door console device (standard input and output once installed).
#pragma once

#include <array>
#include <cstdint>

#include "util/pstring.h"

namespace qova::rt {

namespace comm {
inline constexpr int kConsoleBufferSize = 128;
struct ConsoleState {
  bool installed = false;                // standard input and output are the door console
  std::array<uint8_t, kConsoleBufferSize> outBuffer{};
  int outPos = 0;                        // bytes buffered for output
  std::array<uint8_t, kConsoleBufferSize> inBuffer{};
  int inPos = 0, inEnd = 0;              // next byte handed out, valid bytes
  PString abortKeys;                     // empty: none; first byte 0: output aborted
  // The bytes the output filters have taken, nested writes' included: the
  // control-code filter (the hook table's) and the AVATAR filter. A filter's
  // state changes only when it takes a byte, so what was found out about
  // plain text ahead holds while its count stands.
  uint64_t controlSteps = 0, avatarSteps = 0;
};
}  // namespace comm

}  // namespace qova::rt
