// The PC's colours as the attribute byte's layout and ANSI's colour numbers
// define them, written from the two formats, not from the door's code: the
// tests that make or judge colour sequences measure the door against these.
#pragma once

#include <cstdint>
#include <string>

namespace qova::test::judge::pc_colours {

// The attribute byte: bits 0-2 the foreground colour, bit 3 bright, bits
// 4-6 the background colour, bit 7 blink. A PC colour has blue in bit 0,
// green in bit 1, red in bit 2; an ANSI colour (SGR 30-37, 40-47) red in
// bit 0, green in bit 1, blue in bit 2.
inline constexpr int AnsiColourOf(int pcColour) {
  return ((pcColour & 4) ? 1 : 0) | (pcColour & 2) | ((pcColour & 1) ? 4 : 0);
}

// The SGR sequence that sets attr whole: reset, bright, blink, foreground, background.
inline std::string Sgr(uint8_t attr) {
  std::string s = "\x1b[0";
  if (attr & 0x08) s += ";1";
  if (attr & 0x80) s += ";5";
  s += ";3" + std::to_string(AnsiColourOf(attr & 7));
  s += ";4" + std::to_string(AnsiColourOf((attr >> 4) & 7));
  return s + "m";
}

}  // namespace qova::test::judge::pc_colours
