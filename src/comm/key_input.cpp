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
#include "comm/door_console.h"
#include "comm/fossil_port.h"
#include "comm/screen_services.h"
#include "core/door_exit.h"
#include "core/call_facts.h"
#include "core/upward.h"
#include "platform/host.h"
#include "platform/pc_keys.h"

namespace qova::rt {

namespace {

// Both key buffers and the poll's flags.
struct KeyState {
  PString localKeys;               // keys from the sysop's keyboard not yet read
  PString remoteKeys;              // keys from the caller not yet read
  bool lastKeyLocal = false;
  bool remotePairPending = false;  // the code of a remote extended key is next
  bool hotKeysEnabled = false;
  // The caller's decoder: what is left of a sequence between polls (a byte
  // that broke one off, a paste under way).
  CallerKeyDecoder callerKeys;
  uint32_t lastCallerByteTicks = 0;  // when the caller's last byte was taken
};
KeyState keyState;
CallerKeyDecoder& callerKeys = keyState.callerKeys;

// How long the byte after a lone ESC may take: 10 tries, 10 ms apart.
constexpr int kEscTries = 10;
constexpr unsigned kEscTryMs = 10;
// How often the byte after a caller's 0 is asked for.
constexpr int kNulTries = 255;
// A paste arrives at once: after about a second of quiet it is over.
constexpr uint32_t kPasteQuietTicks = 18;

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
  HotKeyScope() { keyState.hotKeysEnabled = false; }
  ~HotKeyScope() { keyState.hotKeysEnabled = true; }
  HotKeyScope(const HotKeyScope&) = delete;
  HotKeyScope& operator=(const HotKeyScope&) = delete;

 private:
  comm::AbortKeysSuspended abortKeysOff_;
};

// An extended key from the sysop's keyboard.
void LocalExtendedKey(uint8_t k) {
  bool pageKeyOnly = (k >= kF1 && k <= kF7) || k == kF10;
  if (!pageKeyOnly) {
    HotKeys* hotKeys = Upward().hotKeys;
    if (hotKeys != nullptr && k < kHotKeyCount && hotKeys->Handles(k) && keyState.hotKeysEnabled) {
      HotKeyScope scope;
      hotKeys->Run(k);
    } else if (k != kF8 && k != kF9) {
      AppendExtended(keyState.localKeys, k);
    }
  }
  // F1..F10 select a status page and redraw it even when it is shown.
  StatusPages* pages = Upward().statusPages;
  if (k >= kF1 && k <= kF10 && pages != nullptr) pages->Show(static_cast<uint8_t>(k - 48));
}

void PollLocal() {
  auto& host = platform::TheHost();
  if (!host.Console().LocalKeyPressed() || keyState.localKeys.size() >= comm::kKeyBufferLimit) return;
  uint8_t c = host.Console().LocalReadKey();
  if (c != 0) {
    keyState.localKeys.push_back(c);
    return;
  }
  LocalExtendedKey(host.Console().LocalReadKey());
}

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
        if (i > 0) platform::TheClock().Delay(kEscTryMs);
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
  const uint32_t now = platform::TheClock().Ticks();
  if (callerKeys.Pasting() && now - keyState.lastCallerByteTicks > kPasteQuietTicks) callerKeys.PasteWentQuiet();
  keyState.lastCallerByteTicks = now;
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
  auto& keys = keyState.remoteKeys;
  if (door.localOnly || (!callerKeys.HoldsByte() && !CharWaiting()) || keys.size() >= comm::kKeyBufferLimit) return;
  const std::size_t before = keys.size();
  DecodeOneKey(keys);
  // A sequence that came to nothing but broke off at a byte: that byte now,
  // rather than after the next wait.
  if (keys.size() == before && callerKeys.HoldsByte()) DecodeOneKey(keys);
}

}  // namespace

void comm::ResetKeyInput() { keyState = KeyState{}; }
bool comm::HotKeysEnabled() { return keyState.hotKeysEnabled; }
void comm::SetHotKeysEnabled(bool on) { keyState.hotKeysEnabled = on; }
bool comm::LastKeyWasLocal() { return keyState.lastKeyLocal; }
bool comm::KeysBuffered() { return !keyState.localKeys.empty() || !keyState.remoteKeys.empty(); }
const PString& comm::LocalKeysBuffered() { return keyState.localKeys; }
const PString& comm::CallerKeysBuffered() { return keyState.remoteKeys; }

void comm::SetKeyBuffersForTest(const PString& local, const PString& caller) {
  keyState.localKeys = local;
  keyState.remoteKeys = caller;
}

bool KeyAvailable() {
  FlushSends();  // what was sent goes before the watchdogs and the hot keys act
  if (!door.doorStarted) return platform::TheConsole().LocalKeyPressed();
  RunWatchdogHook();
  PollLocal();
  PollRemote();
  bool result = comm::KeysBuffered();
  if (PollWatchdogs* watchdogs = Upward().watchdogs) watchdogs->KeysPolled(result);
  return result;
}

uint8_t ReadKey() {
  if (!door.doorStarted) return platform::TheConsole().LocalReadKey();
  while (!KeyAvailable()) IdleUntilDue();
  // Local keys come first, but the two halves of a remote extended key are
  // never separated.
  uint8_t k;
  if ((keyState.remotePairPending && !keyState.remoteKeys.empty()) || keyState.localKeys.empty()) {
    k = keyState.remoteKeys[0];
    keyState.remotePairPending = k == 0 && keyState.remoteKeys.size() > 1;
    keyState.remoteKeys.erase(0, 1);
    keyState.lastKeyLocal = false;
  } else {
    k = keyState.localKeys[0];
    keyState.localKeys.erase(0, 1);
    keyState.lastKeyLocal = true;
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

void PutBackKey(uint8_t k) {
  PString& buffer = keyState.lastKeyLocal ? keyState.localKeys : keyState.remoteKeys;
  buffer.insert(0, PString::Char(k));
}

}  // namespace qova::rt
