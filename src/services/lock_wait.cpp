#include "services/lock_wait.h"

#include "comm/door_console.h"
#include "comm/screen_services.h"
#include "platform/host.h"
#include "services/activity_log.h"
#include "util/text_utils.h"

namespace qova::rt {

namespace {

// The pause between two tries: one clock tick, so a lock another node
// gives up is taken soon after, at one system call per tick meanwhile.
constexpr uint16_t kRetryMs = 55;

// The bound in clock ticks (1092 to the minute), counted as they pass.
constexpr uint32_t kWaitTicks = kLockWaitSeconds * platform::kTicksPerMinute / 60;

void TellGivenUp(const PString& name) {
  const PString seconds = IntToStr(static_cast<int32_t>(kLockWaitSeconds));
  WriteLn();
  WriteLn(PString("Another process holds ") + name + " locked: gave up waiting after " + seconds + " seconds.");
  WriteLogLine(PString("Gave up waiting for the lock of ") + name + " after " + seconds + " seconds");
}

}  // namespace

int WaitForExclusiveLock(int handle, const PString& name) {
  platform::Host& host = platform::TheHost();
  uint32_t waited = 0;
  uint32_t last = host.Clock().Ticks();
  for (;;) {
    const int error = host.Files().TryLockFileExclusive(handle);
    if (error != platform::dos_error::kLockViolation || host.Clock().StopRequested()) return error;
    if (waited >= kWaitTicks) {
      TellGivenUp(name);
      return error;
    }
    // Keys are read and the watchdogs run meanwhile; the first poll hands
    // what was written so far to the caller.
    DelayPolling(kRetryMs);
    const uint32_t now = host.Clock().Ticks();
    waited += now >= last ? now - last : now + (platform::kTicksPerDay - last);
    last = now;
  }
}

}  // namespace qova::rt
