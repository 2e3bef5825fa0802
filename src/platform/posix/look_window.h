// How long a look the door just took at the file system (a directory read
// or found unchanged, a file's size) stays as good as a new one.
//
// A lookup answered from a look taken a moment ago gives the answer a
// lookup made at that moment would have given: another process's change
// that came in between could as well have come just after. So within a
// short window, while the door works on without waiting, a name missing
// from a directory it has just looked at is missing without another look.
//
// The window ends, and every look is taken afresh, when the door waits (a
// key, a delay, a sleeping poll), runs another program or takes the lock
// other processes change shared files under: after any of these a change
// another process made meanwhile must be seen. Else it ends when its time
// has passed: kWindowMs is well above the coarse clock's step (1 to 10 ms),
// so a burst of lookups at start-up or around a save is covered, and well
// below anything a caller or another node could notice.
#pragma once

#include <time.h>

namespace qova::rt {

namespace platform {

class LookWindow {
 public:
  static constexpr long long kWindowMs = 20;

  // When a look was taken, and in which window.
  struct Mark {
    long long at = 0;     // the coarse monotonic clock, nanoseconds
    unsigned window = 0;  // 0: never taken
  };

  // A mark for a look taken now (taken just before the look itself).
  Mark Now() const { return Mark{Clock(), window_}; }
  // Whether a look marked m still stands for one taken now.
  bool Holds(const Mark& m) const {
    return m.window == window_ && (!timed_ || Clock() - m.at < kWindowMs * 1000000LL);
  }
  // The door waited, ran a program or took a shared lock: every look
  // before this is taken again when next needed.
  void End() { ++window_; }
  // Untimed, a window lasts until End alone ends it: for a host whose
  // clock is not the system's (the fake host's virtual clock ends it as it
  // moves), so what the door sees does not hang on how fast it ran.
  void SetTimed(bool timed) { timed_ = timed; }

 private:
  // The coarse clock is read without a system call (the vDSO).
  static long long Clock() {
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC_COARSE, &t);
    return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
  }

  unsigned window_ = 1;
  bool timed_ = true;
};

}  // namespace platform

}  // namespace qova::rt
