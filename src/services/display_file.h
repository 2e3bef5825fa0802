// Showing the BBS's text files with "more" pauses and stop keys.
#pragma once

#include <cstdint>

#include "util/pstring.h"

// Returns 0 when shown to its end, 1 when not found, 2 when stopped.
uint8_t DisplayFile(const PString& name, const PString& abortKeys, bool paged);
