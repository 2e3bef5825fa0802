#include "platform/utf8_line.h"

#include <array>

namespace qova::rt::platform {

namespace {

// The UTF-8 of each CP437 byte 128..255, made once.
struct Utf8Glyphs {
  std::array<std::array<uint8_t, 4>, 128> bytes{};
  std::array<uint8_t, 128> length{};
  Utf8Glyphs() {
    for (int b = 128; b < 256; ++b) {
      char tmp[4];
      const int n = EncodeUtf8(Cp437ToUnicode(static_cast<uint8_t>(b)), tmp);
      for (int i = 0; i < n; ++i) bytes[b - 128][i] = static_cast<uint8_t>(tmp[i]);
      length[b - 128] = static_cast<uint8_t>(n);
    }
  }
};

const Utf8Glyphs& Glyphs() {
  static const Utf8Glyphs glyphs;
  return glyphs;
}

}  // namespace

std::size_t EncodeUtf8Line(uint8_t b, uint8_t* out) {
  if (b < 128) {
    out[0] = b;
    return 1;
  }
  const Utf8Glyphs& g = Glyphs();
  const std::size_t n = g.length[b - 128];
  for (std::size_t i = 0; i < n; ++i) out[i] = g.bytes[b - 128][i];
  return n;
}

}  // namespace qova::rt::platform
