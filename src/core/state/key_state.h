// Run state of key input: both key buffers and the poll's flags.
#pragma once

#include <cstdint>

#include "util/pstring.h"

namespace qova::rt {

namespace comm {
inline constexpr int kKeyBufferLimit = 250;
struct KeyState {
  PString localKeys;                    // keys from the sysop's keyboard not yet read
  PString remoteKeys;                   // keys from the caller not yet read
  bool lastKeyLocal = false;
  bool remotePairPending = false;       // the code of a remote extended key is next
  bool hotKeysEnabled = false;
};
}  // namespace comm

}  // namespace qova::rt
