// Showing the BBS's text files with "more" pauses and stop keys.
#pragma once

#include <cstdint>

#include "util/pstring.h"

namespace qova::rt {

// Shows the file that suits the caller's terminal, pausing every screenful
// when paged and ending early on one of abortKeys. Returns 0 when shown to
// its end, 1 when no file was found, 2 for the stop answer at the "more"
// prompt, otherwise the key that ended the display.
uint8_t DisplayFile(const PString& name, const PString& abortKeys, bool paged);

}  // namespace qova::rt
