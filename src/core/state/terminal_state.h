// Run state of the two screens' attributes and the local AVATAR insert mode.
#pragma once

#include <cstdint>

namespace qova::rt {

namespace comm {
struct TerminalState {
  uint8_t localAttr = 0x07;   // attribute the local screen uses next
  uint8_t remoteAttr = 0x07;  // attribute the caller's terminal has, as far as the door knows
  bool avatarInsert = false;  // local AVATAR insert mode
  bool showingNodeMessages = false;  // a clear screen now shows no node messages
};
}  // namespace comm

}  // namespace qova::rt
