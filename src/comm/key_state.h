// Run state of key input: both key buffers, the hot-key table and the poll's flags.
#pragma once

#include <array>
#include <cstdint>

#include "util/pstring.h"

namespace comm {
using HotKeyHandler = void (*)();
inline constexpr int kHotKeyCount = 151;
inline constexpr int kKeyBufferLimit = 250;
struct KeyState {
  PString localKeys;                    // keys from the sysop's keyboard not yet read
  PString remoteKeys;                   // keys from the caller not yet read
  bool lastKeyLocal = false;
  bool remotePairPending = false;       // the code of a remote extended key is next
  std::array<HotKeyHandler, kHotKeyCount> hotKeyTable{};
  bool hotKeysEnabled = false;
};
}  // namespace comm
