// Time, inactivity and carrier watchdogs. There is no timer of our own: the
// key poll runs RunWatchdogs on every call, so the door notices time passing
// whenever it writes or waits for a key. A minute is 1092 clock ticks.
#include "sysop/watchdogs.h"

#include <algorithm>

#include "comm/door_console.h"
#include "comm/fossil_port.h"
#include "comm/key_input.h"
#include "core/door_exit.h"
#include "core/door_state.h"
#include "platform/host.h"
#include "platform/pc_keys.h"
#include "services/activity_log.h"
#include "services/language.h"
#include "sysop/seat_facts.h"
#include "sysop/status_line.h"
#include "util/text_utils.h"

namespace qova::rt {

namespace {

constexpr uint16_t kMinuteTicks = platform::kTicksPerMinute;
constexpr uint16_t kTimeWrapped = 60000;  // minutes left above this went below 0

// Prompt numbers of the caller's warnings.
constexpr uint16_t kPromptTimeLimitExceeded = 64;
constexpr uint16_t kPromptTimeRemaining = 65;
constexpr uint16_t kPromptMinutes = 40;
constexpr uint16_t kPromptInactivityDisconnect = 66;
constexpr uint16_t kPromptInactivityWarning = 67;

[[noreturn]] void CarrierLost() {
  WriteLogLine("Carrier lost.");
  EndDoor(0);
}

}  // namespace

void CountTicks() {
  auto& w = door.watchdog;
  uint32_t now = platform::TheClock().Ticks();
  // A first measurement only starts the count; one across midnight (the
  // count started again near 0) charges nothing for its interval.
  if (static_cast<int32_t>(now) > static_cast<int32_t>(w.lastTickCount) &&
      static_cast<int32_t>(w.lastTickCount) > 0) {
    auto d = static_cast<uint16_t>(now - w.lastTickCount);
    if (w.inactivityCounting) w.inactivityTicks = static_cast<uint16_t>(w.inactivityTicks + d);
    if (!w.chargingSuspended) w.minuteTicks = static_cast<uint16_t>(w.minuteTicks + d);
  }
  w.lastTickCount = now;
}

void RunWatchdogs() {
  // SIGHUP or SIGTERM: the BBS wants the line back, which we treat as a lost
  // carrier. Once the exit handler is running the stop is already under way.
  if (!door.exitHandlerRunning && platform::TheClock().StopRequested()) CarrierLost();

  CountTicks();

  // Once the exit handler runs, the port is released on its way out: no
  // carrier then is not a caller who dropped the line, and the door is
  // ending already.
  if (!door.localOnly && !door.exitHandlerRunning && !CarrierPresent()) CarrierLost();

  auto& w = door.watchdog;
  while (w.minuteTicks >= kMinuteTicks) {
    w.minuteTicks = static_cast<uint16_t>(w.minuteTicks - kMinuteTicks);
    auto left = static_cast<uint16_t>(door.exitInfo.Get(exitinfo::timeLimit) - 1);
    door.exitInfo.Set(exitinfo::timeLimit, left);
    door.exitInfo.Set(exitinfo::elapsed, static_cast<int16_t>(door.exitInfo.Get(exitinfo::elapsed) + 1));
    // The hook writes to the caller; its console write polls and so runs
    // the watchdogs again, which find this minute already taken.
    if (door.hooks.timeLeft) door.hooks.timeLeft(left);
    ShowStatusPage(static_cast<uint8_t>(StatusPage() + 10));
    left = door.exitInfo.Get(exitinfo::timeLimit);
    if (left == 0 || left > kTimeWrapped) EndDoor(0);
  }

  RefreshStatusFields();
  RefreshSeatFacts();
}

uint32_t TicksUntilWatchdogsAct() {
  const auto& w = door.watchdog;
  uint32_t due = TicksUntilStatusClock(w.lastTickCount);
  if (!w.chargingSuspended) due = std::min<uint32_t>(due, w.minuteTicks < kMinuteTicks ? kMinuteTicks - w.minuteTicks : 1);
  return due;
}

void AdjustTime(int16_t n) {
  auto& info = door.exitInfo;
  while (n != 0) {
    int step = n < 0 ? -1 : 1;
    info.Set(exitinfo::timeLimit, static_cast<uint16_t>(info.Get(exitinfo::timeLimit) + step));
    info.Set(exitinfo::elapsed, static_cast<int16_t>(info.Get(exitinfo::elapsed) - step));
    n = static_cast<int16_t>(n - step);
  }
  // No warning here: the hook hears only of minutes the clock charged. The
  // status line follows through the refresh of this run.
  RunWatchdogs();
}

void SetChargingSuspended(bool on) {
  auto& w = door.watchdog;
  if (!on && w.chargingSuspended) w.lastTickCount = platform::TheClock().Ticks();
  w.chargingSuspended = on;
}

void WarnTimeLeft(uint16_t minutesLeft) {
  if (minutesLeft >= 1 && minutesLeft <= 3) {
    WriteLn(GetPrompt(kPromptTimeRemaining) + " " + IntToStr(minutesLeft) + " " + GetPrompt(kPromptMinutes) +
            "!" + kBell);
  } else if (minutesLeft == 0) {
    WriteLn(GetPrompt(kPromptTimeLimitExceeded));
    WaitOutputSent();
  }
}

bool WarnInactivity(uint16_t minutesIdle) {
  if (minutesIdle == 3) {
    WriteLn(GetPrompt(kPromptInactivityWarning) + kBell);
    return false;
  }
  if (minutesIdle == 4) {
    WriteLn(GetPrompt(kPromptInactivityDisconnect) + kBell);
    WaitOutputSent();
    return true;
  }
  return false;
}

}  // namespace qova::rt
