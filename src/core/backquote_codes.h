// The grammar of the door's backquote codes: a backquote, a command letter,
// an optional argument of digits, signs and commas, and a closing ":". The
// control-code filter carries the codes out; the console's centring pass
// takes them out of a line it measures.
#pragma once

#include <cstdint>

namespace qova::rt {

inline constexpr uint8_t kBackquote = '`';

// A code's command letter (upper-cased).
inline bool IsCodeLetter(uint8_t u) {
  return (u >= 'A' && u <= 'H') || u == 'L' || u == 'S' || u == 'X' || u == 'Y';
}
// A character of a code's argument.
inline bool IsCodeArgumentChar(uint8_t c) { return c == '+' || c == ',' || c == '-' || (c >= '0' && c <= '9'); }

}  // namespace qova::rt
