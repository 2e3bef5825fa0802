// The host's clock and its waits: the PC's tick count and the DOS date and
// time, the door's delays and time-slice releases, and the stop request
// that ends every wait.
//
// Nothing here polls the door (its keys, its watchdogs): a wait only gives
// the processor away until something may have happened.
#pragma once

#include <cstdint>

namespace qova::rt {

namespace platform {

struct DosDate {
  uint16_t year = 1980;
  uint8_t month = 1, day = 1;
  uint8_t weekday = 0;  // 0 = Sunday .. 6 = Saturday
};
struct DosTime {
  uint8_t hour = 0, minute = 0, second = 0, hundredths = 0;
};

// Ticks of the PC clock: 1193180 / 65536 per second, counted from local midnight.
inline constexpr uint32_t kTicksPerMinute = 1092;
inline constexpr uint32_t kTicksPerDay = 1573040;

class HostClock {
 public:
  virtual ~HostClock() = default;

  // The tick count since local midnight (0 .. kTicksPerDay - 1). Never blocks.
  virtual uint32_t Ticks() = 0;
  // Today's local date and the local time of day. Never block, never fail.
  virtual DosDate Date() = 0;
  virtual DosTime Time() = 0;
  // Waits ms milliseconds without polling anything of the door; a stop
  // request may cut it short (the door's next poll acts on it).
  virtual void Delay(unsigned ms) = 0;
  // Gives the processor away until a local key or a byte from the caller's
  // line arrives, the line changes (a hang-up), a stop is requested, or the
  // tick count has moved on by `ticks` from what Ticks() says at the call
  // (1: about one tick, 55 ms, however the ticks fall). A door that knows
  // nothing can happen before a later tick passes that many, so it sleeps
  // through the ticks in between instead of waking on each. Never spins.
  virtual void ReleaseTimeSlice(uint32_t ticks) = 0;
  void ReleaseTimeSlice() { ReleaseTimeSlice(1); }
  // True once SIGHUP or SIGTERM has asked the door to end (as a lost carrier).
  virtual bool StopRequested() = 0;
};

// The installed host's clock (see host.h).
HostClock& TheClock();

}  // namespace platform

}  // namespace qova::rt
