// Time, inactivity and carrier watchdogs. They run inside the key poll: each
// run measures the clock ticks since the last one, charges whole minutes to
// the caller, ends the door when the time is up or the line has dropped, and
// keeps the status line's changing fields current; after the poll has read
// the keys they count the caller's idle time and warn or disconnect.
//
// The key poll reaches them as its PollWatchdogs (core/upward.h); the door's
// own warnings are the time-left and inactivity warnings set here.
//
// The door ends from here by EndDoor (core/door_exit.h): it throws DoorExit,
// which passes every layer up from however deep the poll runs and is caught
// once, by RunDoorProgram, which runs the exit handler and returns code 0.
#pragma once

#include <cstdint>
#include <functional>

#include "core/upward.h"

namespace qova::rt {

// Called after each minute charged with the minutes left.
using TimeLeftWarning = std::function<void(uint16_t minutesLeft)>;
// Called about once a minute without a key with the whole idle minutes;
// true disconnects the caller.
using InactivityWarning = std::function<bool(uint16_t minutesIdle)>;

// Adds the ticks since the last measurement to the minute and idle counts.
void CountTicks();
// One watchdog run: stop request and carrier, minutes charged, status fields.
void RunWatchdogs();
// After a key poll: a waiting key ends the idle time; about once a minute
// without one the inactivity warning decides whether the caller goes.
void CheckInactivity(bool keyWaiting);
// Ticks after the last measurement until a run next acts by the clock
// alone: the next minute charged, the status line's clock redrawn, the
// inactivity check (kNoTickDue when none will come). Runs in between only
// count ticks.
uint32_t TicksUntilWatchdogsAct();
// Gives the caller n more minutes (n > 0) or takes -n away (n < 0).
void AdjustTime(int16_t n);
// The minute under way counts as whole: the next run charges it.
void CompleteMinute();
// Freezes the caller's time (a child program runs); unfreezing drops the
// ticks that passed meanwhile.
void SetChargingSuspended(bool on);
bool ChargingSuspended();
// Idle time is counted only while on (off during a chat).
void SetInactivityCounting(bool on);
bool InactivityCounting();
// The caller's idle time starts again from nothing (a child or a chat ran).
void RestartIdleTime();
// The door starts: idle time counted, time charged.
void StartWatchdogs();
// The warnings the watchdogs give (empty: none).
void SetTimeLeftWarning(TimeLeftWarning warning);
void SetInactivityWarning(InactivityWarning warning);
const TimeLeftWarning& CurrentTimeLeftWarning();
const InactivityWarning& CurrentInactivityWarning();
// Default warnings: the caller's lines for minutes left and idle minutes.
void WarnTimeLeft(uint16_t minutesLeft);
bool WarnInactivity(uint16_t minutesIdle);
// The same as the warnings start-up sets (a type of their own, so that the
// warning in place tells whether it is the default).
struct StandardTimeLeftWarning {
  void operator()(uint16_t minutesLeft) const { WarnTimeLeft(minutesLeft); }
};
struct StandardInactivityWarning {
  bool operator()(uint16_t minutesIdle) const { return WarnInactivity(minutesIdle); }
};
// A fresh door: no measurement yet, nothing counted, no warnings.
void ResetWatchdogs();

// The watchdogs as the key poll sees them. A test may derive its own.
class DoorWatchdogs : public PollWatchdogs {
 public:
  void Run() override;
  void KeysPolled(bool keyWaiting) override;
  bool ActsOnlyByClock() const override;
  uint32_t TicksUntilAct() const override;
  uint32_t LastMeasurement() const override;
};

}  // namespace qova::rt
