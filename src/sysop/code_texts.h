// The texts the ^K system codes and the ^F caller codes stand for, and the
// BBS files some of them read. Used by the control-code filter only.
#pragma once

#include <cstdint>

#include "util/pstring.h"

namespace qova::rt {

namespace sysop {

// The text of system code u (an upper-cased selector). Codes that act
// rather than show (X, [, ], !, the backslash) and selectors not in the
// table give the empty text; so does nothing here act on either screen.
PString SystemCodeText(uint8_t u);

// The text of caller code u (an upper-cased selector); empty when u is not
// in the table.
PString CallerCodeText(uint8_t u);

}  // namespace sysop

}  // namespace qova::rt
