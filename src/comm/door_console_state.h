// The door console's own state and the helpers its files share; included
// by the console's files (door_console*.cpp) only.
#pragma once

#include <array>
#include <cstdint>

#include "comm/door_console.h"
#include "util/pstring.h"

namespace qova::rt::comm {

struct ConsoleState {
  bool installed = false;  // standard input and output are the door console
  std::array<uint8_t, kConsoleBufferSize> outBuffer{};
  int outPos = 0;  // bytes buffered for output
  std::array<uint8_t, kConsoleBufferSize> inBuffer{};
  int inPos = 0, inEnd = 0;  // next byte handed out, valid bytes
  PString abortKeys;         // empty: none; first byte 0: output aborted
  // The bytes the output filters have taken, nested writes' included: the
  // control-code filter (the hook table's) and the AVATAR filter. A filter's
  // state changes only when it takes a byte, so what was found out about
  // plain text ahead holds while its count stands.
  uint64_t controlSteps = 0, avatarSteps = 0;
};
extern ConsoleState console;

// Whether an abort key has stopped the output (door_console_abort_keys.cpp).
bool OutputAborted();
// The poll of the keyboards between bytes of output while abort keys are
// set: true when it found a key (then given its meaning for them).
bool PollDuringOutput();

}  // namespace qova::rt::comm
