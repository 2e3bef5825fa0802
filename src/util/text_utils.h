// Text and number utilities used by every part of the door: pure, no door
// state and no host.
#pragma once

#include <array>
#include <cstdint>

#include "util/pstring.h"

namespace qova::rt {

// Decimal text of n without sign or padding; 0 and below give "0".
PString IntToStr(int32_t n);
PString Replicate(uint8_t ch, uint8_t count);
PString PadLeftWith(const PString& s, uint8_t width, uint8_t ch);
PString PadLeft(const PString& s, uint8_t width);
PString PadRightWith(const PString& s, uint8_t width, uint8_t ch);
PString PadRight(const PString& s, uint8_t width);
uint8_t LastChar(const PString& s);
bool IsBlank(uint8_t ch);
PString TrimLeft(const PString& s);
PString TrimRight(const PString& s);
PString Trim(const PString& s);
// The trimmed path with a separator appended unless empty or already ending
// in a separator or ":". A path that uses "/" gets "/", others a backslash.
PString AddBackslash(const PString& path);
// The upper case of a CP437 character: ASCII letters and the eight accented
// letters that have one; every other character is itself. A table: the
// output filters ask for every byte of a code.
namespace textutils {
inline constexpr std::array<uint8_t, 256> kUpperCase = [] {
  std::array<uint8_t, 256> t{};
  for (int c = 0; c < 256; ++c) t[c] = static_cast<uint8_t>(c >= 'a' && c <= 'z' ? c - 32 : c);
  // u-umlaut, e-acute, a-umlaut, a-ring, c-cedilla, ae ligature, o-umlaut, n-tilde
  constexpr uint8_t kPairs[][2] = {{129, 154}, {130, 144}, {132, 142}, {134, 143},
                                   {135, 128}, {145, 146}, {148, 153}, {164, 165}};
  for (const auto& p : kPairs) t[p[0]] = p[1];
  return t;
}();
}  // namespace textutils
inline uint8_t UpCaseChar(uint8_t ch) { return textutils::kUpperCase[ch]; }
PString UpperCase(const PString& s);
// Signed 32-bit value of the trimmed text ("$" for hex); 0 when invalid.
int32_t StrToInt(const PString& s);
// The same of n bytes read in place (a number inside a longer text).
int32_t StrToInt(const uint8_t* bytes, std::size_t n);
PString HexByte(uint8_t b);
uint8_t HexToByte(const PString& s);

}  // namespace qova::rt
