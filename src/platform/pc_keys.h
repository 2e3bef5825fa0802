// The PC's key codes and the control characters of the door's texts, one
// set for every layer: what LocalReadKey returns, what the key poll turns a
// caller's keys into, and the control characters the console and the
// renderers act on. An extended key comes as 0 followed by its scan code.
#pragma once

#include <cstdint>

namespace qova::rt {

// Control characters (a key as typed, or a byte of the door's output).
inline constexpr uint8_t kCtrlA = 1, kCtrlF = 6, kBell = 7, kBackspace = 8, kLineFeed = 10, kCtrlK = 11,
                         kFormFeed = 12, kReturn = 13, kCtrlV = 22, kCtrlW = 23, kCtrlX = 24, kCtrlY = 25,
                         kCtrlZ = 26, kEsc = 27;
inline constexpr uint8_t kCtrlG = kBell, kCtrlL = kFormFeed;

// Scan codes of extended keys.
inline constexpr uint8_t kShiftTab = 15, kF1 = 59, kF7 = 65, kF8 = 66, kF9 = 67, kF10 = 68, kHome = 71, kUp = 72,
                         kPgUp = 73, kLeft = 75, kRight = 77, kEnd = 79, kDown = 80, kPgDn = 81, kIns = 82,
                         kDel = 83, kCtrlLeft = 115, kCtrlRight = 116;
// Scan codes of the sysop's Alt keys.
inline constexpr uint8_t kAltQ = 16, kAltO = 24, kAltS = 31, kAltG = 34, kAltH = 35, kAltJ = 36, kAltL = 38,
                         kAltC = 46, kAltN = 49, kAltF1 = 104;

}  // namespace qova::rt
