// The utf8 option of a caller's line, as both hosts carry it: the door's
// CP437 bytes 128..255 go out as the UTF-8 of their glyph, and the UTF-8 the
// caller types comes back as CP437 bytes ("?" when CP437 has no such glyph,
// and for every malformed sequence). Bytes below 128 pass unchanged both
// ways, control bytes among them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/cp437.h"
#include "platform/utf8_decoder.h"

namespace qova::rt::platform {

// The line bytes a door byte goes out as, at most three, and how many.
struct LineUnit {
  uint8_t bytes[3];
  uint8_t length;
};
static_assert(sizeof(LineUnit) == 4);
using LineUnits = std::array<LineUnit, 256>;

// Every door byte's unit on a UTF-8 line: the UTF-8 of its glyph for
// b >= 128 (never a 255), else b itself.
const LineUnits& Utf8LineUnits();

// The line bytes of door byte b into out (room for 4): the UTF-8 of its
// glyph for b >= 128, else b itself. Returns how many.
std::size_t EncodeUtf8Line(uint8_t b, uint8_t* out);

// Encodes door bytes in[0..n) through units into out, which has room for
// `room` bytes, as far as whole units fit: returns how many door bytes were
// taken, *written how many line bytes.
std::size_t EncodeLineUnits(const LineUnits& units, const uint8_t* in, std::size_t n, uint8_t* out,
                            std::size_t room, std::size_t* written);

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
