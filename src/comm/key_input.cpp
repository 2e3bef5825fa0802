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
};
KeyState keyState;

// How long the byte after a lone ESC may take: 10 tries, 10 ms apart.
constexpr int kEscTries = 10;
constexpr unsigned kEscTryMs = 10;
// How often the byte after a remote 0 is asked for.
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

// The third byte of ESC "[": a cursor key or the three bytes as they came.
void RemoteCsiKey(PString& keys, uint8_t b3) {
  uint8_t code = 0;
  switch (b3) {
    case 'A': code = kUp; break;
    case 'B': code = kDown; break;
    case 'C': code = kRight; break;
    case 'D': code = kLeft; break;
    case 'H': code = kHome; break;
    case 'K': code = kEnd; break;
    default:
      keys.push_back(kEsc);
      keys.push_back('[');
      keys.push_back(b3);
      return;
  }
  AppendExtended(keys, code);
}

void RemoteEscape(PString& keys) {
  bool arrived = false;
  for (int i = 0; i < kEscTries && !arrived; ++i) {
    if (i > 0) platform::TheClock().Delay(kEscTryMs);
    arrived = CharWaiting();
  }
  if (!arrived) {
    keys.push_back(kEsc);
    return;
  }
  uint8_t b2 = ReceiveChar();
  if (b2 != '[') {
    keys.push_back(kEsc);
    keys.push_back(b2);
    return;
  }
  // No time limit of its own: only the watchdogs (carrier, time) end the wait.
  for (;;) {
    RunWatchdogHook();
    if (CharWaiting()) break;
    IdleUntilDue();
  }
  RemoteCsiKey(keys, ReceiveChar());
}

void PollRemote() {
  auto& keys = keyState.remoteKeys;
  if (door.localOnly || !CharWaiting() || keys.size() >= comm::kKeyBufferLimit) return;
  uint8_t b = ReceiveChar();
  switch (b) {
    case 0:
      for (int i = 0; i < kNulTries; ++i) {
        if (CharWaiting()) {
          AppendExtended(keys, ReceiveChar());
          return;
        }
      }
      return;  // a lone 0 is dropped
    case kCtrlA: AppendExtended(keys, kCtrlLeft); return;
    case 3: AppendExtended(keys, kPgDn); return;    // ^C
    case kCtrlF: AppendExtended(keys, kCtrlRight); return;
    case kCtrlG: AppendExtended(keys, kDel); return;
    case 18: AppendExtended(keys, kPgUp); return;   // ^R
    case kCtrlV: AppendExtended(keys, kIns); return;
    case 127: AppendExtended(keys, kDel); return;   // DEL
    case kEsc: RemoteEscape(keys); return;
    default: keys.push_back(b); return;
  }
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
