// The one UTF-8 decoder of the hosts (the caller's line with the utf8
// option, the sysop's terminal), fed one byte at a time. A character is a
// lead byte C0..F4 and its continuation bytes; a sequence that decodes to
// an overlong form, a surrogate or a value past U+10FFFF is no character.
#pragma once

#include <cstdint>

namespace qova::rt {

namespace platform {

class Utf8Decoder {
 public:
  enum class Step {
    kNeedMore,   // b opened or continued a sequence
    kCharacter,  // b ended a character (an ASCII byte is one): see Character()
    kInvalid,    // b, or the sequence it ended, is no character
    kBroken,     // the open sequence broke off at b, which is no part of it: feed b again
  };
  Step Feed(uint8_t b);
  char32_t Character() const { return value_; }
  // True while a sequence waits for continuation bytes.
  bool Open() const { return remaining_ > 0; }

 private:
  char32_t value_ = 0;
  int remaining_ = 0;
  int length_ = 0;
};

}  // namespace platform

}  // namespace qova::rt
