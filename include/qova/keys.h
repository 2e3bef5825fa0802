// Keys as the door reads them: characters, and extended keys (cursor keys,
// function keys, Alt keys) that come as 0 followed by a scan code. Keys of
// the caller's terminal (cursor, editing and function keys in the forms
// today's terminals send) arrive as the same codes as the sysop's keyboard;
// a key held with Shift, Ctrl or Alt has the PC's code for the combination
// where the PC has one (Ctrl+Right is CtrlRight), else the key's own.
#pragma once

#include <cstdint>

namespace qova {

// Characters with a name.
inline constexpr unsigned char kEnter = 13;
inline constexpr unsigned char kBackspace = 8;
inline constexpr unsigned char kEscape = 27;

// Scan codes of the extended keys a door meets.
enum class ExtendedKey : std::uint8_t {
  ShiftTab = 15,
  AltQ = 16, AltW = 17, AltE = 18, AltR = 19, AltT = 20, AltY = 21, AltU = 22, AltI = 23, AltO = 24, AltP = 25,
  AltA = 30, AltS = 31, AltD = 32, AltF = 33, AltG = 34, AltH = 35, AltJ = 36, AltK = 37, AltL = 38,
  AltZ = 44, AltX = 45, AltC = 46, AltV = 47, AltB = 48, AltN = 49, AltM = 50,
  F1 = 59, F2 = 60, F3 = 61, F4 = 62, F5 = 63, F6 = 64, F7 = 65, F8 = 66, F9 = 67, F10 = 68,
  Home = 71, Up = 72, PageUp = 73, Left = 75, Right = 77, End = 79, Down = 80, PageDown = 81,
  Insert = 82, Delete = 83,
  AltF1 = 104, AltF2 = 105, AltF3 = 106, AltF4 = 107, AltF5 = 108,
  AltF6 = 109, AltF7 = 110, AltF8 = 111, AltF9 = 112, AltF10 = 113,
  CtrlLeft = 115, CtrlRight = 116,
  F11 = 133, F12 = 134,
};

// One key press: a character, or an extended key.
struct Key {
  bool extended = false;
  unsigned char code = 0;  // the character, or the scan code when extended
  bool fromSysop = false;  // typed on the sysop's keyboard, not by the caller

  constexpr bool Is(ExtendedKey k) const { return extended && code == static_cast<unsigned char>(k); }
  constexpr bool Is(unsigned char ch) const { return !extended && code == ch; }
};

}  // namespace qova
