// Run state of text file display.
#pragma once

namespace services {
struct DisplayState {
  bool displayInProgress = false;  // a file is being shown (a file code inside it nests)
  bool displayPaged = false;       // the display in progress pauses with "more"
};
}  // namespace services
