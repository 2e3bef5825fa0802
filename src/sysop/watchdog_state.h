// Run state of the time, inactivity and carrier watchdogs, and their hooks.
#pragma once

#include <cstdint>

namespace sysop {
using TimeLeftHookFn = void (*)(uint16_t minutesLeft);
using InactivityHookFn = bool (*)(uint16_t minutesIdle);
struct WatchdogState {
  uint32_t lastTickCount = 0;    // tick count at the previous measurement; 0 = none yet
  uint16_t minuteTicks = 0;      // ticks toward the next minute to charge
  uint16_t inactivityTicks = 0;  // ticks since a key was last waiting
  bool inactivityCounting = false;
  uint16_t lastInactivityCheck = 0;
  bool chargingSuspended = false;
  TimeLeftHookFn timeLeftHook = nullptr;
  InactivityHookFn inactivityHook = nullptr;
  bool randomSeeded = false;     // the line-noise generator is seeded once
};
}  // namespace sysop
