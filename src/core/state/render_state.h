// Collecting state of the AVATAR filter and the local ANSI renderer; it
// survives between writes, so a command may be split across them.
#pragma once

#include <array>
#include <cstdint>

#include "util/pstring.h"

namespace qova::rt {

namespace comm {
struct RenderState {
  PString avatarPending;                 // AVATAR command collected so far
  bool ansiInEscape = false;
  uint8_t ansiParamIndex = 0;            // 0 = no parameter yet
  std::array<uint8_t, 100> ansiParams{}; // parameters 1..100 at [0..99]
  uint8_t ansiSavedColumn = 1, ansiSavedRow = 1;
  uint8_t repeatDepth = 0;               // repeat patterns being written now
};
}  // namespace comm

}  // namespace qova::rt
