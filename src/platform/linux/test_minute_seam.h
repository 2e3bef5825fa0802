// A test seam, for the end-to-end tests alone: with DOOR_TEST_SEAM_MINUTE_MS=N
// in its environment (N from 100 to 60000) the real host makes every minute
// the door counts last N milliseconds of real time, so a test of a caller
// whose time runs out, or of output that stands still for a minute, takes
// seconds instead of minutes. The tick clock then runs 60000/N times as fast
// from the moment the host started (and the host's sleeps for ticks are as
// much shorter), and the serial driver's stall limit is N ms. The date and
// the time of day (Date, Time) stay the wall clock's.
// No BBS sets the variable: without it (or with a value outside the range)
// the clock is the time of day and every minute a minute, as in a real call.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace qova::rt {

namespace platform {

class TestMinuteSeam {
 public:
  static constexpr const char* kVariable = "DOOR_TEST_SEAM_MINUTE_MS";
  static constexpr uint64_t kRealMinuteMs = 60000;

  // value: the variable's, when it is set.
  explicit TestMinuteSeam(const std::optional<std::string>& value);

  bool On() const { return minuteMs_ != kRealMinuteMs; }
  // How long a minute of the door lasts, in real milliseconds.
  uint64_t MinuteMs() const { return minuteMs_; }
  // The door's clock for a real time of day (both in ms since midnight).
  // The first call anchors the two clocks together.
  uint64_t ClockMsOfDay(uint64_t realMsOfDay) const;
  // The real milliseconds a wait of clockMs on the door's clock lasts (at
  // least 1 for a wait that is not 0).
  uint64_t RealMs(uint64_t clockMs) const;

 private:
  uint64_t minuteMs_ = kRealMinuteMs;
  // The real time of day at the first reading, and whether there was one
  // (kept by the const readers: the anchor is not the host's state).
  mutable std::optional<uint64_t> anchor_;
};

}  // namespace platform

}  // namespace qova::rt
