// A pipe that signal handlers write to, so the host's waits, which sleep in
// poll() for as long as nothing is due, wake at once for a signal that came
// just before they began (poll would only see one that comes during it).
#pragma once

namespace qova::rt {

namespace platform {

// Opens the pipe (non-blocking, closed on exec); safe to call again.
void OpenWakePipe();
// From a signal handler: wakes the current or the next wait. Keeps errno.
void WakeWaits();
// The descriptor a wait watches for POLLIN; -1 when the pipe is not open.
int WakeFd();
// After a wait it woke: empties the pipe, so the next wait sleeps again.
void DrainWakes();

}  // namespace platform

}  // namespace qova::rt
