// Run state of the time, inactivity and carrier watchdogs (their hooks are in the hook table).
#pragma once

#include <cstdint>

namespace qova::rt {

namespace sysop {
struct WatchdogState {
  uint32_t lastTickCount = 0;    // tick count at the previous measurement; 0 = none yet
  uint16_t minuteTicks = 0;      // ticks toward the next minute to charge
  uint16_t inactivityTicks = 0;  // ticks since a key was last waiting
  bool inactivityCounting = false;  // idle ticks are counted only while set
  uint16_t lastInactivityCheck = 0; // inactivityTicks at the last InactivityHook call
  bool chargingSuspended = false;   // no time is charged while set (a child runs)
  bool randomSeeded = false;     // the line-noise generator is seeded once
};
}  // namespace sysop

}  // namespace qova::rt
