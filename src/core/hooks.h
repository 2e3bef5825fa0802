// The hook table: the door's one seam for calls that go up the layer order.
//
// The door's subsystems call each other in a ring (the console polls the
// keys, the poll runs the watchdogs, the watchdogs write to the console; a
// hot key runs a child program, which redraws the status line). A lower
// layer never names the code above it: it calls a hook of this table, which
// start-up fills (door/door_hooks.h) and a test may fill with its own. An
// empty hook does nothing (the output filter then passes each byte as it is).
// It lives in DoorState, so a fresh door has an empty table.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "util/pstring.h"

namespace qova::rt {

// Handler of a sysop hot key (an extended key of the local keyboard).
using HotKeyHandler = void (*)();
// Called after each minute charged with the minutes left.
using TimeLeftHookFn = void (*)(uint16_t minutesLeft);
// Called about once a minute without a key with the whole idle minutes;
// true disconnects the caller.
using InactivityHookFn = bool (*)(uint16_t minutesIdle);
// An application's launcher for child programs (program, parameter text).
using ShellHookFn = void (*)(const PString& program, const PString& params);

// A count of ticks until something is due that never comes.
inline constexpr uint32_t kNoTickDue = 0xFFFFFFFFu;

// The hot-key table is indexed by extended key code.
inline constexpr int kHotKeyCount = 151;

struct DoorHooks {
  // The poll's watchdogs (called by the key poll before it reads keys):
  // measure the time passed, charge whole minutes, end the door when the
  // time is up, the carrier is gone or a stop was asked for, and keep the
  // status line's changing fields current. May write to the console, whose
  // poll calls it again: a run must find its minute already charged.
  void (*runWatchdogs)() = nullptr;
  // How many clock ticks after the watchdogs' last measurement they next act
  // by the clock alone (a minute to charge, a status field to redraw;
  // kNoTickDue: never), so a wait for a key may sleep until then. It speaks
  // for boundedWatchdogs only: while runWatchdogs is another function (one
  // that may act on any poll) every wait is one tick, as before.
  uint32_t (*ticksUntilWatchdogsAct)() = nullptr;
  void (*boundedWatchdogs)() = nullptr;
  // The console's output filter (called for every byte the console passes
  // on, after the AVATAR filter): acts on completed backquote and control
  // codes and returns the text to show in the byte's place.
  PString (*outputFilter)(uint8_t ch) = nullptr;
  // How many of the n bytes, from the first on, outputFilter would hand
  // back as they are, changing nothing (no code is being collected and none
  // of them starts one): the console passes those on without asking the
  // filter byte by byte. Without it every byte is asked.
  std::size_t (*outputPlainPrefix)(const uint8_t* bytes, std::size_t n) = nullptr;
  // A whole code in one step: when the n bytes begin with a code that the
  // filter, taking them one at a time from its present state, would collect
  // and carry out showing nothing in its place, carries it out as that
  // would and returns how many bytes it took; 0 (nothing done) otherwise,
  // and the bytes go to outputFilter one at a time. Without it every byte
  // is asked.
  std::size_t (*outputWholeCode)(const uint8_t* bytes, std::size_t n) = nullptr;
  // The status page (called by the poll for F1..F10 and by a restore of the
  // whole screen): n 1..10 selects page n, n + 10 draws it in any case.
  void (*showStatusPage)(uint8_t n) = nullptr;
  // The log line (called by the poll when inactivity ends the call):
  // appends one line to the BBS's activity log; must never end the door.
  void (*writeLogLine)(const PString& text) = nullptr;
  // Running a command (called by the ^X control code and the sysop's
  // command keys): runs the command template as a child program while the
  // caller stays on line, and takes the call back afterwards.
  void (*runCommand)(const PString& commandTemplate) = nullptr;

  // Set by the door and by applications, read by the watchdogs and the poll.
  TimeLeftHookFn timeLeft = nullptr;       // the caller's warning of minutes left
  InactivityHookFn inactivity = nullptr;   // the caller's warning of idle minutes
  std::array<HotKeyHandler, kHotKeyCount> hotKeys{};  // the sysop's hot keys
  ShellHookFn exec = nullptr;              // the application's own child launcher
};

}  // namespace qova::rt
