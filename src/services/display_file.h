// Showing the BBS's text files with "more" pauses and stop keys.
#pragma once

#include <cstdint>

#include "util/pstring.h"

namespace qova::rt {

// Deepest nesting of displays (a file code inside a displayed file shows a
// file, which may hold a file code...). A file that names itself would
// otherwise nest until the stack ran out; past this depth the file code
// shows nothing.
inline constexpr uint8_t kMaxDisplayDepth = 8;

// Shows the file that suits the caller's terminal, pausing every screenful
// when paged and ending early on one of abortKeys. Returns 0 when shown to
// its end, 1 when no file was found, 2 for the stop answer at the "more"
// prompt, otherwise the key that ended the display.
uint8_t DisplayFile(const PString& name, const PString& abortKeys, bool paged);
// Whether a display runs (a file code then shows its file inside it), and
// whether it pauses with "more".
bool DisplayInProgress();
bool DisplayPaged();
// Displays running, the outermost included.
uint8_t DisplayDepth();
// A fresh door: no display running.
void ResetDisplay();

}  // namespace qova::rt
