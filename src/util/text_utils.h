// Text and number utilities used by every part of the door: pure, no door
// state and no host.
#pragma once

#include <cstdint>

#include "util/pstring.h"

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
uint8_t UpCaseChar(uint8_t ch);
PString UpperCase(const PString& s);
// Signed 32-bit value of the trimmed text ("$" for hex); 0 when invalid.
int32_t StrToInt(const PString& s);
PString HexByte(uint8_t b);
uint8_t HexToByte(const PString& s);
