// The utf8 option of a caller's line, as both hosts carry it: the door's
// CP437 bytes 128..255 go out as the UTF-8 of their glyph, and the UTF-8 the
// caller types comes back as CP437 bytes ("?" when CP437 has no such glyph,
// and for every malformed sequence). Bytes below 128 pass unchanged both
// ways, control bytes among them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/cp437.h"
#include "platform/utf8_decoder.h"

namespace qova::rt::platform {

// The line bytes of door byte b into out (room for 4): the UTF-8 of its
// glyph for b >= 128, else b itself. Returns how many.
std::size_t EncodeUtf8Line(uint8_t b, uint8_t* out);

// The caller's UTF-8 back to door bytes, one line byte at a time.
class Utf8LineReader {
 public:
  static constexpr uint8_t kUnknown = '?';

  // Takes line byte b and hands put each door byte it completes: none (a
  // sequence goes on), one, or two (a sequence that broke off at b counts as
  // one unknown character, and b is then taken on its own).
  template <typename Put>
  void Feed(uint8_t b, Put&& put) {
    for (;;) {
      switch (decoder_.Feed(b)) {
        case Utf8Decoder::Step::kNeedMore:
          return;
        case Utf8Decoder::Step::kCharacter: {
          const char32_t u = decoder_.Character();
          const int cp = u < 0x80 ? static_cast<int>(u) : UnicodeToCp437(u);
          put(cp < 0 ? kUnknown : static_cast<uint8_t>(cp));
          return;
        }
        case Utf8Decoder::Step::kInvalid:
          put(kUnknown);
          return;
        case Utf8Decoder::Step::kBroken:
          put(kUnknown);
          break;  // b again, on its own
      }
    }
  }

 private:
  Utf8Decoder decoder_;
};

}  // namespace qova::rt::platform
