// The watchdogs' counters: private to the watchdogs (watchdogs.cpp), read
// and set by tests through the test-only seam below.
#pragma once

#include <cstdint>

namespace qova::rt::sysop {

struct WatchdogState {
  uint32_t lastTickCount = 0;    // tick count at the previous measurement; 0 = none yet
  uint16_t minuteTicks = 0;      // ticks toward the next minute to charge
  uint16_t inactivityTicks = 0;  // ticks since a key was last waiting
  bool inactivityCounting = false;  // idle ticks are counted only while set
  uint16_t lastInactivityCheck = 0; // inactivityTicks at the last inactivity warning's call
  bool chargingSuspended = false;   // no time is charged while set (a child runs)
};

// Test-only: the counters themselves, to set a case up and read it back.
WatchdogState& WatchdogStateForTest();

}  // namespace qova::rt::sysop
