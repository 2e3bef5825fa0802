#include "platform/utf8_decoder.h"

namespace qova::rt {

namespace platform {

Utf8Decoder::Step Utf8Decoder::Feed(uint8_t b) {
  const bool continuation = (b & 0xC0) == 0x80;
  if (remaining_ > 0 && !continuation) {
    remaining_ = 0;
    return Step::kBroken;
  }
  if (b < 0x80) {
    value_ = b;
    return Step::kCharacter;
  }
  if (continuation) {
    if (remaining_ == 0) return Step::kInvalid;  // a stray continuation byte
    value_ = (value_ << 6) | (b & 0x3F);
    if (--remaining_ > 0) return Step::kNeedMore;
    // The smallest value each length may carry: C0 80 decodes to 0, below 0x80, so it is overlong.
    static constexpr char32_t kMinimum[] = {0, 0, 0x80, 0x800, 0x10000};
    const bool valid = value_ >= kMinimum[length_] && value_ <= 0x10FFFF && !(value_ >= 0xD800 && value_ <= 0xDFFF);
    return valid ? Step::kCharacter : Step::kInvalid;
  }
  if (b > 0xF4) return Step::kInvalid;  // 0xF5..0xFF never start a sequence
  length_ = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
  remaining_ = length_ - 1;
  // Keeps the lead byte's value bits: E2 & 0x0F is 2, and 82 AC then make 0x20AC.
  value_ = b & (0x7F >> length_);
  return Step::kNeedMore;
}

}  // namespace platform

}  // namespace qova::rt
