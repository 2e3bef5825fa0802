// Time, inactivity and carrier watchdogs. They run inside the key poll: each
// run measures the clock ticks since the last one, charges whole minutes to
// the caller, ends the door when the time is up or the line has dropped, and
// keeps the status line's changing fields current. (The inactivity step
// itself belongs to the key poll, which reads the counters kept here.)
//
// Hooks it calls (core/hooks.h): timeLeft, after each minute charged.
//
// The door ends from here by EndDoor (core/door_exit.h): it throws DoorExit,
// which passes every layer up from however deep the poll runs and is caught
// once, by RunDoorProgram, which runs the exit handler and returns code 0.
#pragma once

#include <cstdint>

namespace qova::rt {

// Adds the ticks since the last measurement to the minute and idle counts.
void CountTicks();
// One watchdog run: stop request and carrier, minutes charged, status fields.
void RunWatchdogs();
// Ticks after the last measurement until a run next acts by the clock
// alone: the next minute charged, the status line's clock redrawn
// (kNoTickDue when neither will come). Runs in between only count ticks.
uint32_t TicksUntilWatchdogsAct();
// Gives the caller n more minutes (n > 0) or takes -n away (n < 0).
void AdjustTime(int16_t n);
// Freezes the caller's time (a child program runs); unfreezing drops the
// ticks that passed meanwhile.
void SetChargingSuspended(bool on);
// Default hooks: the caller's warnings for minutes left and idle minutes.
void WarnTimeLeft(uint16_t minutesLeft);
bool WarnInactivity(uint16_t minutesIdle);

}  // namespace qova::rt
