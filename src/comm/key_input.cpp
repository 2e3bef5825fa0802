// Key input: the sysop's keyboard and the caller's terminal merged into one
// stream of PC key codes. A plain key is its character; a cursor or editing
// key is an extended key, 0 followed by the PC scan code, from either side.
//
// KeyAvailable is the door's heartbeat: each call runs the watchdogs, reads
// one key from each side (running the sysop's hot keys and status-page keys
// on the way), and lets the watchdogs count the caller's idle time. The
// watchdogs, the hot keys and the status pages are seams the layers above
// register (see key_input.h).
#include "comm/key_input.h"

#include "comm/caller_keys.h"
#include "comm/fossil_port.h"
#include "comm/screen_services.h"
#include "core/door_exit.h"
#include "core/door_state.h"
#include "core/upward.h"
#include "platform/host.h"
#include "platform/pc_keys.h"

namespace qova::rt {

namespace {

// How long the byte after a lone ESC may take: 10 tries, 10 ms apart.
constexpr int kEscTries = 10;
constexpr unsigned kEscTryMs = 10;
// How often the byte after a caller's 0 is asked for.
constexpr int kNulTries = 255;

void RunWatchdogHook() {
  if (PollWatchdogs* watchdogs = Upward().watchdogs) watchdogs->Run();
}

void AppendExtended(PString& keys, uint8_t code) {
  keys.push_back(0);
  keys.push_back(code);
}

// While a hot key's handler runs, further hot keys are buffered as keys and
// the abort keys of the output it interrupted are off.
class HotKeyScope {
 public:
  HotKeyScope() : savedAbortKeys_(door.console.abortKeys) {
    door.keys.hotKeysEnabled = false;
    door.console.abortKeys.clear();
  }
  ~HotKeyScope() {
    door.console.abortKeys = savedAbortKeys_;
    door.keys.hotKeysEnabled = true;
  }
  HotKeyScope(const HotKeyScope&) = delete;
  HotKeyScope& operator=(const HotKeyScope&) = delete;

 private:
  PString savedAbortKeys_;
};

// An extended key from the sysop's keyboard.
void LocalExtendedKey(uint8_t k) {
  auto& keys = door.keys;
  bool pageKeyOnly = (k >= kF1 && k <= kF7) || k == kF10;
  if (!pageKeyOnly) {
    HotKeys* hotKeys = Upward().hotKeys;
    if (hotKeys != nullptr && k < kHotKeyCount && hotKeys->Handles(k) && keys.hotKeysEnabled) {
      HotKeyScope scope;
      hotKeys->Run(k);
    } else if (k != kF8 && k != kF9) {
      AppendExtended(keys.localKeys, k);
    }
  }
  // F1..F10 select a status page and redraw it even when it is shown.
  StatusPages* pages = Upward().statusPages;
  if (k >= kF1 && k <= kF10 && pages != nullptr) pages->Show(static_cast<uint8_t>(k - 48));
}

void PollLocal() {
  auto& host = platform::TheHost();
  auto& keys = door.keys;
  if (!host.LocalKeyPressed() || keys.localKeys.size() >= comm::kKeyBufferLimit) return;
  uint8_t c = host.LocalReadKey();
  if (c != 0) {
    keys.localKeys.push_back(c);
    return;
  }
  LocalExtendedKey(host.LocalReadKey());
}

// The caller's decoder: what is left of a sequence between polls (a byte
// that broke one off, a paste under way).
CallerKeyDecoder callerKeys;

// Waits for the next byte of an unfinished sequence as the decoder asks;
// false when the wait ran out.
bool NextByteCame(CallerKeyDecoder::Wait wait) {
  switch (wait) {
    case CallerKeyDecoder::Wait::kNone:
      return false;
    case CallerKeyDecoder::Wait::kAtOnce:
      for (int i = 0; i < kNulTries; ++i) {
        if (CharWaiting()) return true;
      }
      return false;
    case CallerKeyDecoder::Wait::kShort:
      for (int i = 0; i < kEscTries; ++i) {
        if (i > 0) platform::TheHost().Delay(kEscTryMs);
        if (CharWaiting()) return true;
      }
      return false;
    case CallerKeyDecoder::Wait::kUntilItComes:
      // No time limit of its own: only the watchdogs (carrier, time) end the wait.
      for (;;) {
        RunWatchdogHook();
        if (CharWaiting()) return true;
        IdleUntilDue();
      }
  }
  return false;
}

// One key (or one whole sequence) from the caller, the byte that broke a
// sequence off first.
void DecodeOneKey(PString& keys) {
  const bool held = callerKeys.HoldsByte();
  CallerKeyDecoder::Wait wait = callerKeys.Take(held ? callerKeys.TakeHeldByte() : ReceiveChar(), keys);
  while (wait != CallerKeyDecoder::Wait::kNone) {
    if (!NextByteCame(wait)) {
      callerKeys.NothingCame(keys);
      return;
    }
    wait = callerKeys.Take(ReceiveChar(), keys);
  }
}

void PollRemote() {
  auto& keys = door.keys.remoteKeys;
  if (door.localOnly || (!callerKeys.HoldsByte() && !CharWaiting()) || keys.size() >= comm::kKeyBufferLimit) return;
  const std::size_t before = keys.size();
  DecodeOneKey(keys);
  // A sequence that came to nothing but broke off at a byte: that byte now,
  // rather than after the next wait.
  if (keys.size() == before && callerKeys.HoldsByte()) DecodeOneKey(keys);
}

}  // namespace

bool KeyAvailable() {
  FlushSends();  // what was sent goes before the watchdogs and the hot keys act
  if (!door.doorStarted) return platform::TheHost().LocalKeyPressed();
  RunWatchdogHook();
  PollLocal();
  PollRemote();
  bool result = !door.keys.localKeys.empty() || !door.keys.remoteKeys.empty();
  if (PollWatchdogs* watchdogs = Upward().watchdogs) watchdogs->KeysPolled(result);
  return result;
}

uint8_t ReadKey() {
  if (!door.doorStarted) return platform::TheHost().LocalReadKey();
  while (!KeyAvailable()) IdleUntilDue();
  auto& keys = door.keys;
  // Local keys come first, but the two halves of a remote extended key are
  // never separated.
  uint8_t k;
  if ((keys.remotePairPending && !keys.remoteKeys.empty()) || keys.localKeys.empty()) {
    k = keys.remoteKeys[0];
    keys.remotePairPending = k == 0 && keys.remoteKeys.size() > 1;
    keys.remoteKeys.erase(0, 1);
    keys.lastKeyLocal = false;
  } else {
    k = keys.localKeys[0];
    keys.localKeys.erase(0, 1);
    keys.lastKeyLocal = true;
  }
  return k;
}

uint8_t WaitForKey(const PString& keys) {
  for (;;) {
    uint8_t k = ReadKey();
    if (k == 0) ReadKey();  // an extended key counts as 0 whatever its code
    if (keys.contains(k)) return k;
  }
}

void FlushKeys() {
  while (KeyAvailable()) ReadKey();
}

void ResetCallerKeys() { callerKeys = CallerKeyDecoder{}; }

void PutBackKey(uint8_t k) {
  PString& buffer = door.keys.lastKeyLocal ? door.keys.localKeys : door.keys.remoteKeys;
  buffer.insert(0, PString::Char(k));
}

}  // namespace qova::rt
