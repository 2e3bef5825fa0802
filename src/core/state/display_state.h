// Run state of text file display.
#pragma once

#include <cstdint>

namespace qova::rt {

namespace services {
// Deepest nesting of displays (a file code inside a displayed file shows a
// file, which may hold a file code...). A file that names itself would
// otherwise nest until the stack ran out; past this depth the file code
// shows nothing.
inline constexpr uint8_t kMaxDisplayDepth = 8;

struct DisplayState {
  bool displayInProgress = false;  // a file is being shown (a file code inside it nests)
  bool displayPaged = false;       // the display in progress pauses with "more"
  uint8_t depth = 0;               // displays running, the outermost included
};
}  // namespace services

}  // namespace qova::rt
