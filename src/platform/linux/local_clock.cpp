#include "platform/linux/local_clock.h"

namespace qova::rt {

namespace platform {

struct tm LocalClock::At(time_t seconds) {
  if (known_ && seconds >= from_ && seconds <= to_) {
    struct tm now = kept_;
    now.tm_sec += static_cast<int>(seconds - from_);
    return now;
  }
  struct tm now {};
  if (convert_(&seconds, &now) == nullptr) {
    known_ = false;
    return now;
  }
  // The rest of this minute: its seconds up to :59 follow one to one. A
  // leap second (:60) is kept for itself alone.
  known_ = true;
  from_ = seconds;
  to_ = now.tm_sec < 59 ? seconds + (59 - now.tm_sec) : seconds;
  kept_ = now;
  return now;
}

}  // namespace platform

}  // namespace qova::rt
