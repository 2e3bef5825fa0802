// Not built yet: the seams of this module do nothing until it lands.
#include <string>
#include "util/text_utils.h"


PString IntToStr(int32_t n) { return PString(std::to_string(n > 0 ? n : 0)); }
PString Replicate(uint8_t ch, uint8_t count) { return PString(count, ch); }
PString PadLeftWith(const PString& s, uint8_t, uint8_t) { return s; }
PString PadLeft(const PString& s, uint8_t) { return s; }
PString PadRightWith(const PString& s, uint8_t, uint8_t) { return s; }
PString PadRight(const PString& s, uint8_t) { return s; }
void WriteScreenAt(uint8_t, uint8_t, const PString&) {}
PString DateString() { return {}; }
PString TimeString(bool, bool) { return {}; }
uint8_t LastChar(const PString& s) { return s.back(); }
bool IsBlank(uint8_t ch) { return ch == 0 || ch == 9 || ch == 32 || ch == 255; }
PString TrimLeft(const PString& s) { return s; }
PString TrimRight(const PString& s) { return s; }
PString Trim(const PString& s) { return s; }
PString AddBackslash(const PString& p) { return p; }
uint8_t UpCaseChar(uint8_t ch) { return ch; }
PString UpperCase(const PString& s) { return s; }
int32_t StrToInt(const PString&) { return 0; }
PString HexByte(uint8_t) { return {}; }
uint8_t HexToByte(const PString&) { return 0; }
