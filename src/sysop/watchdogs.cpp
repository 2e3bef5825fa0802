// Time, inactivity and carrier watchdogs. There is no timer of our own: the
// key poll runs RunWatchdogs on every call, so the door notices time passing
// whenever it writes or waits for a key. A minute is 1092 clock ticks.
#include "sysop/watchdogs.h"

#include <algorithm>
#include <utility>

#include "comm/door_console.h"
#include "comm/fossil_port.h"
#include "comm/key_input.h"
#include "core/door_exit.h"
#include "core/call_facts.h"
#include "platform/host.h"
#include "platform/pc_keys.h"
#include "services/activity_log.h"
#include "services/language.h"
#include "sysop/seat_facts.h"
#include "sysop/status_line.h"
#include "sysop/watchdog_state.h"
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

// The watchdogs' own state: the counters and the warnings they give.
struct Watchdogs {
  sysop::WatchdogState counters;
  TimeLeftWarning timeLeft;
  InactivityWarning inactivity;
};

Watchdogs& State() {
  static Watchdogs state;
  return state;
}

[[noreturn]] void CarrierLost() {
  WriteLogLine("Carrier lost.");
  EndDoor(0);
}

// Ticks after the last measurement until the inactivity check next runs
// (kNoTickDue while idle time is not counted).
uint32_t TicksUntilInactivityCheck() {
  const auto& wd = State().counters;
  if (!wd.inactivityCounting) return kNoTickDue;
  const uint16_t sinceCheck = static_cast<uint16_t>(wd.inactivityTicks - wd.lastInactivityCheck);
  return sinceCheck <= platform::kTicksPerMinute ? platform::kTicksPerMinute + 1u - sinceCheck : 1;
}

}  // namespace

sysop::WatchdogState& sysop::WatchdogStateForTest() { return State().counters; }

void CountTicks() {
  auto& w = State().counters;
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

  auto& w = State().counters;
  while (w.minuteTicks >= kMinuteTicks) {
    w.minuteTicks = static_cast<uint16_t>(w.minuteTicks - kMinuteTicks);
    auto left = static_cast<uint16_t>(door.exitInfo.Get(exitinfo::timeLimit) - 1);
    door.exitInfo.Set(exitinfo::timeLimit, left);
    door.exitInfo.Set(exitinfo::elapsed, static_cast<int16_t>(door.exitInfo.Get(exitinfo::elapsed) + 1));
    // The warning writes to the caller; its console write polls and so runs
    // the watchdogs again, which find this minute already taken.
    if (const TimeLeftWarning warning = State().timeLeft) warning(left);
    ShowStatusPage(static_cast<uint8_t>(StatusPage() + 10));
    left = door.exitInfo.Get(exitinfo::timeLimit);
    if (left == 0 || left > kTimeWrapped) EndDoor(0);
  }

  RefreshStatusFields();
  RefreshSeatFacts();
}

// About once a minute without keys the inactivity warning decides whether
// the caller is to be disconnected.
void CheckInactivity(bool keyWaiting) {
  auto& wd = State().counters;
  if (keyWaiting) {
    wd.inactivityTicks = 0;
    wd.lastInactivityCheck = 0;
  }
  uint16_t sinceCheck = static_cast<uint16_t>(wd.inactivityTicks - wd.lastInactivityCheck);
  if (sinceCheck <= platform::kTicksPerMinute) return;
  wd.lastInactivityCheck = wd.inactivityTicks;
  const InactivityWarning warning = State().inactivity;
  if (!warning) return;
  if (!warning(static_cast<uint16_t>(wd.inactivityTicks / platform::kTicksPerMinute))) return;
  WriteLogLine("Keyboard inactivity timeout. User disconnected.");
  SetDtr(false);
  EndDoor(0);
}

uint32_t TicksUntilWatchdogsAct() {
  const auto& w = State().counters;
  uint32_t due = TicksUntilStatusClock(w.lastTickCount);
  if (!w.chargingSuspended) due = std::min<uint32_t>(due, w.minuteTicks < kMinuteTicks ? kMinuteTicks - w.minuteTicks : 1);
  return std::min(due, TicksUntilInactivityCheck());
}

void AdjustTime(int16_t n) {
  auto& info = door.exitInfo;
  while (n != 0) {
    int step = n < 0 ? -1 : 1;
    info.Set(exitinfo::timeLimit, static_cast<uint16_t>(info.Get(exitinfo::timeLimit) + step));
    info.Set(exitinfo::elapsed, static_cast<int16_t>(info.Get(exitinfo::elapsed) - step));
    n = static_cast<int16_t>(n - step);
  }
  // No warning here: it hears only of minutes the clock charged. The
  // status line follows through the refresh of this run.
  RunWatchdogs();
}

void CompleteMinute() { State().counters.minuteTicks = kMinuteTicks; }

bool ChargingSuspended() { return State().counters.chargingSuspended; }

void SetInactivityCounting(bool on) { State().counters.inactivityCounting = on; }

bool InactivityCounting() { return State().counters.inactivityCounting; }

void RestartIdleTime() {
  auto& w = State().counters;
  w.inactivityTicks = 0;
  w.lastInactivityCheck = 0;
}

void StartWatchdogs() {
  auto& w = State().counters;
  w.inactivityCounting = true;
  w.chargingSuspended = false;
}

void SetTimeLeftWarning(TimeLeftWarning warning) { State().timeLeft = std::move(warning); }
void SetInactivityWarning(InactivityWarning warning) { State().inactivity = std::move(warning); }
const TimeLeftWarning& CurrentTimeLeftWarning() { return State().timeLeft; }
const InactivityWarning& CurrentInactivityWarning() { return State().inactivity; }

void ResetWatchdogs() { State() = Watchdogs{}; }

void DoorWatchdogs::Run() { RunWatchdogs(); }
void DoorWatchdogs::KeysPolled(bool keyWaiting) { CheckInactivity(keyWaiting); }
bool DoorWatchdogs::ActsOnlyByClock() const { return true; }
uint32_t DoorWatchdogs::TicksUntilAct() const { return TicksUntilWatchdogsAct(); }
uint32_t DoorWatchdogs::LastMeasurement() const { return State().counters.lastTickCount; }

void SetChargingSuspended(bool on) {
  auto& w = State().counters;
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
