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
// Scan codes the PC gives a key held with Shift, Ctrl or Alt (F1 to F10
// count up from the first), and F11 and F12.
inline constexpr uint8_t kShiftF1 = 84, kCtrlF1 = 94, kF11 = 133, kF12 = 134, kShiftF11 = 135, kShiftF12 = 136,
                         kCtrlF11 = 137, kCtrlF12 = 138, kAltF11 = 139, kAltF12 = 140;
inline constexpr uint8_t kCtrlEnd = 117, kCtrlPgDn = 118, kCtrlHome = 119, kCtrlPgUp = 132, kCtrlUp = 141,
                         kCtrlDown = 145, kCtrlIns = 146, kCtrlDel = 147;
inline constexpr uint8_t kAltHome = 151, kAltUp = 152, kAltPgUp = 153, kAltLeft = 155, kAltRight = 157,
                         kAltEnd = 159, kAltDown = 160, kAltPgDn = 161, kAltIns = 162, kAltDel = 163;
// Scan codes of the sysop's Alt keys.
inline constexpr uint8_t kAltQ = 16, kAltO = 24, kAltS = 31, kAltG = 34, kAltH = 35, kAltJ = 36, kAltL = 38,
                         kAltC = 46, kAltN = 49, kAltF1 = 104;

}  // namespace qova::rt
