// Code page 437: the PC's glyph for every byte, and back. The door's texts
// are CP437; Unicode exists only at the host's edges (the sysop's terminal,
// a caller's transport with the utf8 option).
#pragma once

#include <cstdint>

namespace qova::rt {

namespace platform {
// The glyph the PC shows for byte b (1..31 and 127 as their pictures; 0 as a space).
char32_t Cp437ToUnicode(uint8_t b);
// The CP437 byte showing code point u, or -1 when CP437 has none.
int UnicodeToCp437(char32_t u);
// Appends the UTF-8 form of code point u to out (at most 4 bytes); returns the count.
int EncodeUtf8(char32_t u, char* out);
}  // namespace platform

}  // namespace qova::rt
