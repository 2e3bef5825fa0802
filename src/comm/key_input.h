// Key input: the sysop's keyboard and the caller's terminal merged into one
// stream of PC key codes; the poll is the door's heartbeat.
//
// Seams it calls (core/upward.h):
// - PollWatchdogs::Run: at the start of every poll once the door has
//   started, and while it waits for the rest of a caller's ESC [ sequence;
//   KeysPolled at the end of every such poll, told whether a key waits.
// - HotKeys: a local extended key with a handler, while hot keys are
//   enabled; the handler runs with hot keys and abort keys off.
// - StatusPages::Show: F1..F10 on the local keyboard select page 1..10.
#pragma once

#include <cstdint>

#include "util/pstring.h"

namespace qova::rt {

bool KeyAvailable();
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
