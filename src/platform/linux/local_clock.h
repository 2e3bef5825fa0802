// The local time of day as the host's clock calls read it (Ticks, Date,
// Time): the wall clock's seconds turned into local time. Turning seconds
// into local time (localtime_r: the zone's rules and its daylight-saving
// changes) costs far more than reading the clock, and the door reads the
// clock at every poll. Within one local minute only the seconds move, so
// the broken-down time of the minute is kept and a second of the same
// minute is the kept one with its seconds moved on; a second outside it
// (the next minute, a clock set back or forward, a leap second) is turned
// afresh. Offsets and their changes fall on whole minutes, so every answer
// is the one localtime_r gives for the same second.
#pragma once

#include <ctime>

namespace qova::rt {

namespace platform {

class LocalClock {
 public:
  // How a second is turned into local time; localtime_r unless a test gives
  // its own (to count the calls).
  using Convert = struct tm* (*)(const time_t*, struct tm*);
  explicit LocalClock(Convert convert = ::localtime_r) : convert_(convert) {}

  // The local broken-down time of the wall clock's second `seconds`.
  struct tm At(time_t seconds);

 private:
  Convert convert_;
  bool known_ = false;
  time_t from_ = 0, to_ = 0;  // seconds of the kept minute: from_ .. to_, both included
  struct tm kept_ {};         // the local time at from_
};

}  // namespace platform

}  // namespace qova::rt
