// Text and number utilities: conversions, padding, trimming, CP437
// upper-casing and hexadecimal. Pure: no door state, no host.
#include "util/text_utils.h"

namespace qova::rt {

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

// Gives -1 for a byte that is no hexadecimal digit, so that a caller can tell it from the digit 0.
int HexDigitValue(uint8_t ch) {
  if (ch >= '0' && ch <= '9') return ch - '0';
  if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
  if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
  return -1;
}

}  // namespace

PString IntToStr(int32_t n) {
  // Ten places hold the longest value, 2147483647.
  uint8_t digits[10];
  int count = 0;
  while (n > 0) {
    // The lowest digit comes first, so 307 is stored as 7, 0, 3 and the copy into the text runs
    // backwards.
    digits[count++] = static_cast<uint8_t>('0' + n % 10);
    n /= 10;
  }
  if (count == 0) return PString("0");
  PString out;
  while (count > 0) out.push_back(digits[--count]);
  return out;
}

PString Replicate(uint8_t ch, uint8_t count) { return PString(count, ch); }

PString PadLeftWith(const PString& s, uint8_t width, uint8_t ch) {
  if (s.size() >= width) return s;
  // The return above keeps this subtraction from wrapping below zero.
  return PString(width - s.size(), ch) + s;
}

PString PadLeft(const PString& s, uint8_t width) { return PadLeftWith(s, width, ' '); }

PString PadRightWith(const PString& s, uint8_t width, uint8_t ch) {
  if (s.size() >= width) return s;
  PString out = s;
  out.resize(width, ch);
  return out;
}

PString PadRight(const PString& s, uint8_t width) { return PadRightWith(s, width, ' '); }

uint8_t LastChar(const PString& s) { return s.back(); }

// NUL, tab, space and 255, the no-break space of CP437, all count as blank; a line feed or
// carriage return does not.
bool IsBlank(uint8_t ch) { return ch == 0 || ch == 9 || ch == 32 || ch == 255; }

PString TrimLeft(const PString& s) {
  std::size_t i = 0;
  while (i < s.size() && IsBlank(s[i])) ++i;
  return s.substr(i);
}

PString TrimRight(const PString& s) {
  std::size_t n = s.size();
  while (n > 0 && IsBlank(s[n - 1])) --n;
  return s.substr(0, n);
}

PString Trim(const PString& s) { return TrimLeft(TrimRight(s)); }

PString AddBackslash(const PString& path) {
  PString p = Trim(path);
  const uint8_t last = LastChar(p);
  if (p.empty() || last == ':' || last == '\\' || last == '/') return p;
  // A host path keeps the separator it already uses.
  const bool hostStyle = p.contains('/') && !p.contains('\\');
  // A path that mixes both separators, such as a/b\c, gets the backslash.
  p += hostStyle ? '/' : '\\';
  return p;
}

PString UpperCase(const PString& s) {
  PString out = s;
  for (std::size_t i = 0; i < out.size(); ++i) out.at(i) = UpCaseChar(out[i]);
  return out;
}

namespace {

// A number's text without its blanks on either side, looked at in place.
class Trimmed {
 public:
  // The end is cut first, so a text of blanks alone shrinks to size 0 before the start is looked
  // at. Only the pointer is kept: the bytes must outlive this object.
  Trimmed(const uint8_t* bytes, std::size_t n) : bytes_(bytes), end_(n) {
    while (end_ > 0 && IsBlank(bytes_[end_ - 1])) --end_;
    while (begin_ < end_ && IsBlank(bytes_[begin_])) ++begin_;
  }
  std::size_t size() const { return end_ - begin_; }
  // Not bounds-checked, unlike PString's: i must be below size().
  uint8_t operator[](std::size_t i) const { return bytes_[begin_ + i]; }

 private:
  const uint8_t* bytes_;
  std::size_t begin_ = 0, end_;
};

}  // namespace

int32_t StrToInt(const PString& s) { return StrToInt(s.data(), s.size()); }

int32_t StrToInt(const uint8_t* bytes, std::size_t n) {
  const Trimmed t(bytes, n);
  std::size_t i = 0;
  bool negative = false;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) {
    negative = t[i] == '-';
    ++i;
  }
  if (i >= t.size()) return 0;
  if (t[i] == '$') {
    ++i;
    if (i >= t.size()) return 0;
    uint32_t value = 0;
    bool significant = false;
    int significantDigits = 0;
    for (; i < t.size(); ++i) {
      const int d = HexDigitValue(t[i]);
      if (d < 0) return 0;
      if (d != 0) significant = true;
      // Leading zeros are not counted, so $00000000FF is still 255, while a ninth significant
      // digit makes the text invalid.
      if (significant && ++significantDigits > 8) return 0;  // more than 32 bits
      value = (value << 4) | static_cast<uint32_t>(d);
    }
    // A hexadecimal value is a 32-bit pattern; the sign negates the pattern.
    if (negative) value = 0u - value;
    // $FFFFFFFF and -$1 both end as -1 here.
    return static_cast<int32_t>(value);
  }
  int64_t value = 0;
  for (; i < t.size(); ++i) {
    if (t[i] < '0' || t[i] > '9') return 0;
    value = value * 10 + (t[i] - '0');
    // 2147483648 itself must pass, being the size of the lowest negative value. Stopping above it
    // also keeps a long run of digits from overflowing the 64 bits.
    if (value > int64_t{2147483648}) return 0;
  }
  if (negative) value = -value;
  // Refuses 2147483648 without a minus sign; with one it is INT32_MIN and is kept.
  if (value > INT32_MAX || value < INT32_MIN) return 0;
  return static_cast<int32_t>(value);
}

PString HexByte(uint8_t b) {
  PString out;
  out.push_back(static_cast<uint8_t>(kHexDigits[b >> 4]));
  out.push_back(static_cast<uint8_t>(kHexDigits[b & 15]));
  return out;
}

// Other characters are skipped rather than refused: 1x2 gives 18, and a text without digits gives
// 0.
uint8_t HexToByte(const PString& s) {
  const PString u = UpperCase(s);
  unsigned value = 0;
  for (std::size_t i = 0; i < u.size(); ++i) {
    const uint8_t ch = u[i];
    if ((ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'F')) {
      // The remainder keeps just the last two digits, so 1FF gives 255.
      value = (value * 16 + static_cast<unsigned>(HexDigitValue(ch))) % 256;
    }
  }
  return static_cast<uint8_t>(value);
}

}  // namespace qova::rt
