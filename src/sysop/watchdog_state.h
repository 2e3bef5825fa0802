// Run state of the time, inactivity and carrier watchdogs, and their hooks.
#pragma once

#include <cstdint>

namespace sysop {
// Called after each minute charged with the minutes left.
using TimeLeftHookFn = void (*)(uint16_t minutesLeft);
// Called about once a minute without a key with the whole idle minutes;
// true disconnects the caller.
using InactivityHookFn = bool (*)(uint16_t minutesIdle);
struct WatchdogState {
  uint32_t lastTickCount = 0;    // tick count at the previous measurement; 0 = none yet
  uint16_t minuteTicks = 0;      // ticks toward the next minute to charge
  uint16_t inactivityTicks = 0;  // ticks since a key was last waiting
  bool inactivityCounting = false;  // idle ticks are counted only while set
  uint16_t lastInactivityCheck = 0; // inactivityTicks at the last InactivityHook call
  bool chargingSuspended = false;   // no time is charged while set (a child runs)
  TimeLeftHookFn timeLeftHook = nullptr;
  InactivityHookFn inactivityHook = nullptr;
  bool randomSeeded = false;     // the line-noise generator is seeded once
};
}  // namespace sysop
