// Key input: the sysop's keyboard and the caller's terminal merged into one
// stream of PC key codes; the poll is the door's heartbeat.
//
// Hooks it calls (core/hooks.h):
// - runWatchdogs: at the start of every poll once the door has started, and
//   while it waits for the rest of a caller's ESC [ sequence.
// - hotKeys[code]: a local extended key with a handler, while hot keys are
//   enabled; the handler runs with hot keys and abort keys off.
// - showStatusPage: F1..F10 on the local keyboard select page 1..10.
// - inactivity: about once a minute without keys, with the idle minutes;
//   true ends the call, after writeLogLine has logged why.
#pragma once

#include <cstdint>

#include "util/pstring.h"

namespace qova::rt {

bool KeyAvailable();
// Ticks after the watchdogs' last measurement until the inactivity check
// next runs (kNoTickDue while idle time is not counted).
uint32_t TicksUntilInactivityCheck();
uint8_t ReadKey();
// Reads keys until one is in keys (an extended key counts as 0).
uint8_t WaitForKey(const PString& keys);
// Reads and drops every key that is waiting.
void FlushKeys();
// Forgets what the caller's key decoder was in the middle of (a sequence,
// a paste): a new call starts afresh.
void ResetCallerKeys();
// Puts k back as the first key of the buffer the last key came from.
void PutBackKey(uint8_t k);

}  // namespace qova::rt
