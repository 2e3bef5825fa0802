// Key input: the sysop's keyboard and the caller's terminal merged into one
// stream of PC key codes; the poll is the door's heartbeat.
//
// Seams it calls (core/upward.h):
// - PollWatchdogs::Run: at the start of every poll once the door has
//   started, and while it waits for the rest of a caller's cursor key;
//   KeysPolled at the end of every such poll, told whether a key waits.
// - HotKeys: a local extended key with a handler, while hot keys are
//   enabled; the handler runs with hot keys and abort keys off.
// - StatusPages::Show: F1..F10 on the local keyboard select page 1..10.
#pragma once

#include <cstdint>

#include "util/pstring.h"

namespace qova::rt {

namespace comm {
// Keys each buffer holds at most; a side whose buffer is full is not read.
inline constexpr int kKeyBufferLimit = 250;

// Both key buffers empty, hot keys off: the state a door starts in.
void ResetKeyInput();
// Whether a local extended key with a handler runs it (start-up turns the
// hot keys on, a chat off while it runs).
bool HotKeysEnabled();
void SetHotKeysEnabled(bool on);
// Whether the key ReadKey gave last came from the sysop's keyboard.
bool LastKeyWasLocal();
// Whether keys wait in either buffer for ReadKey (asks nothing of the host).
bool KeysBuffered();
// The keys waiting from the sysop's keyboard and from the caller.
const PString& LocalKeysBuffered();
const PString& CallerKeysBuffered();
// For tests: fills the two buffers as given.
void SetKeyBuffersForTest(const PString& local, const PString& caller);
}  // namespace comm

bool KeyAvailable();
uint8_t ReadKey();
// Reads keys until one is in keys (an extended key counts as 0).
uint8_t WaitForKey(const PString& keys);
// Reads and drops every key that is waiting.
void FlushKeys();
// Puts k back as the first key of the buffer the last key came from.
void PutBackKey(uint8_t k);

}  // namespace qova::rt
