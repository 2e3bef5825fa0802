#include "platform/utf8_line.h"

#include <cstring>

namespace qova::rt::platform {

namespace {

// The units of the whole byte range, made on the first UTF-8 line.
LineUnits MakeUtf8Units() {
  LineUnits units{};
  for (int b = 0; b < 256; ++b) {
    LineUnit& u = units[static_cast<std::size_t>(b)];
    if (b < 128) {
      u.bytes[0] = static_cast<uint8_t>(b);
      u.length = 1;
      continue;
    }
    char tmp[4];
    const int n = EncodeUtf8(Cp437ToUnicode(static_cast<uint8_t>(b)), tmp);
    for (int i = 0; i < n && i < 3; ++i) u.bytes[i] = static_cast<uint8_t>(tmp[i]);
    u.length = static_cast<uint8_t>(n);  // every CP437 glyph is in the first plane: 3 at most
  }
  return units;
}

}  // namespace

const LineUnits& Utf8LineUnits() {
  static const LineUnits units = MakeUtf8Units();
  return units;
}

std::size_t EncodeUtf8Line(uint8_t b, uint8_t* out) {
  const LineUnit& u = Utf8LineUnits()[b];
  std::memcpy(out, u.bytes, u.length);
  return u.length;
}

std::size_t EncodeLineUnits(const LineUnits& units, const uint8_t* in, std::size_t n, uint8_t* out,
                            std::size_t room, std::size_t* written) {
  std::size_t i = 0, o = 0;
  // While four bytes are free, each unit is stored whole as one word (its
  // length byte lands past the unit and is overwritten by the next).
  for (; i < n && room - o >= sizeof(LineUnit); ++i) {
    const LineUnit& u = units[in[i]];
    std::memcpy(out + o, &u, sizeof u);
    o += u.length;
  }
  for (; i < n; ++i) {
    const LineUnit& u = units[in[i]];
    if (room - o < u.length) break;
    std::memcpy(out + o, u.bytes, u.length);
    o += u.length;
  }
  *written = o;
  return i;
}

}  // namespace qova::rt::platform
