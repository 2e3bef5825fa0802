// The seams through which a lower layer calls up the layer order.
//
// The door's subsystems call each other in a ring (the console polls the
// keys, the poll runs the watchdogs, the watchdogs write to the console; a
// hot key runs a child program, which redraws the status line). A lower
// layer never names the code above it: it calls one of these interfaces,
// which the upper layer implements and start-up registers
// (door/door_hooks.h); a test may register its own. Nothing registered
// means the seam does nothing (the output filter then passes each byte as
// it is). Registering never takes ownership: an implementation lives as
// long as the program, or until the test that registered it puts another.
#pragma once

#include <cstddef>
#include <cstdint>

#include "util/pstring.h"

namespace qova::rt {

// A count of ticks until something is due that never comes.
inline constexpr uint32_t kNoTickDue = 0xFFFFFFFFu;

// The hot keys are extended key codes below this.
inline constexpr int kHotKeyCount = 151;

// The poll's watchdogs: called by the key poll (comm) once the door has started.
class PollWatchdogs {
 public:
  virtual ~PollWatchdogs() = default;
  // Before the poll reads keys: measure the time passed, charge whole
  // minutes, end the door when the time is up, the carrier is gone or a
  // stop was asked for, and keep the status line's changing fields
  // current. May write to the console, whose poll calls it again: a run
  // must find its minute already charged.
  virtual void Run() = 0;
  // After the poll read keys (keyWaiting: a key is in a buffer): a waiting
  // key ends the caller's idle time; about once a minute without one the
  // caller is warned or, at the limit, disconnected (the door ends).
  virtual void KeysPolled(bool keyWaiting) = 0;
  // Whether Run acts by the clock alone, so that TicksUntilAct tells when
  // it next does. False for a Run that may act on any poll: every wait is
  // then one tick.
  virtual bool ActsOnlyByClock() const = 0;
  // How many clock ticks after the last measurement Run or KeysPolled next
  // act by the clock (a minute to charge, a status field to redraw, the
  // inactivity check; kNoTickDue: never), so a wait for a key may sleep
  // until then. Only asked while ActsOnlyByClock holds.
  virtual uint32_t TicksUntilAct() const = 0;
  // The tick count of the last measurement (0: none yet).
  virtual uint32_t LastMeasurement() const = 0;
};

// The console's output filter: called by the console (comm) for every byte
// it passes on, after the AVATAR filter.
class OutputFilter {
 public:
  virtual ~OutputFilter() = default;
  // Acts on completed backquote and control codes and returns the text to
  // show in the byte's place. While measuring it acts on nothing and only
  // tells what a ^F or ^K code stands for.
  virtual PString Filter(uint8_t ch) = 0;
  // How many of the n bytes, from the first on, Filter would hand back as
  // they are, changing nothing (no code is being collected and none of them
  // starts one): the console passes those on without asking byte by byte.
  virtual std::size_t PlainPrefix(const uint8_t* bytes, std::size_t n) = 0;
  // A whole code in one step: when the n bytes begin with a code that
  // Filter, taking them one at a time from its present state, would collect
  // and carry out showing nothing in its place, carries it out as that
  // would and returns how many bytes it took; 0 (nothing done) otherwise,
  // and the bytes go to Filter one at a time.
  virtual std::size_t WholeCode(const uint8_t* bytes, std::size_t n) = 0;
  // Whether a backquote code is being collected (no byte is plain then).
  virtual bool CodeOpen() const = 0;
  // The console's centring pass: while set, Filter only measures and leaves
  // its collecting state alone. Returns the setting it replaces.
  virtual bool SetMeasuring(bool on) = 0;
  virtual bool Measuring() const = 0;
  // Another caller's text (a node message) is shown from Begin to End: the
  // filter starts from no code open with only its colour and display codes
  // on, and End puts back what it had collected of the door's own text.
  // Pairs nest.
  virtual void BeginCallerText() = 0;
  virtual void EndCallerText() = 0;
};

// The sysop's hot keys: asked by the key poll (comm) for each extended key
// of the local keyboard.
class HotKeys {
 public:
  virtual ~HotKeys() = default;
  // Whether key code k (below kHotKeyCount) has a handler.
  virtual bool Handles(uint8_t k) const = 0;
  // Runs k's handler (the poll has turned hot keys and abort keys off).
  // The handler may put another in k's place while it runs.
  virtual void Run(uint8_t k) = 0;
};

// The status page: shown by the poll (comm) for F1..F10 and by a restore of
// the whole screen.
class StatusPages {
 public:
  virtual ~StatusPages() = default;
  // n 1..10 selects page n, n + 10 draws it in any case.
  virtual void Show(uint8_t n) = 0;
};

// Running a command: asked by the ^X control code and the sysop's command
// keys (sysop).
class CommandRunner {
 public:
  virtual ~CommandRunner() = default;
  // Runs the command template as a child program while the caller stays on
  // line, and hands the call back with the caller's line and record as
  // they were before.
  virtual void Run(const PString& commandTemplate) = 0;
};

// The registered implementation of each seam (nullptr: none).
struct UpwardSeams {
  PollWatchdogs* watchdogs = nullptr;
  OutputFilter* outputFilter = nullptr;
  HotKeys* hotKeys = nullptr;
  StatusPages* statusPages = nullptr;
  CommandRunner* commandRunner = nullptr;
};

// What is registered now; registering is writing to it (start-up, tests).
UpwardSeams& Upward();

}  // namespace qova::rt
