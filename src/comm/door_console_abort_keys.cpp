// The door console's abort keys: the keys that stop the output while it
// is written, and the questions a door asks about them.
#include "comm/door_console.h"
#include "comm/door_console_state.h"
#include "comm/fossil_port.h"
#include "comm/key_input.h"
#include "comm/screen_services.h"
#include "core/call_facts.h"

namespace qova::rt {

namespace {

using comm::console;

// Reads the second half of an extended key and drops both.
void DropExtendedKey() { ReadKey(); }

// Gives a key read during output its meaning for the abort keys.
void CheckAbortKey() {
  auto& keys = console.abortKeys;
  uint8_t k = ReadKey();
  if (k == 0) {
    DropExtendedKey();
  } else if (keys.contains(k)) {
    keys.insert(0, PString::Char(0));
    PutBackKey(k);
  }
}

}  // namespace

bool comm::OutputAborted() { return !console.abortKeys.empty() && console.abortKeys[0] == 0; }

bool comm::PollDuringOutput() {
  const bool found = KeyAvailable();
  if (found) CheckAbortKey();
  return found;
}

const PString& comm::AbortKeys() { return console.abortKeys; }
void comm::SetAbortKeysForTest(const PString& keys) { console.abortKeys = keys; }

comm::AbortKeysSuspended::AbortKeysSuspended() : saved_(console.abortKeys) { console.abortKeys.clear(); }
comm::AbortKeysSuspended::~AbortKeysSuspended() { console.abortKeys = saved_; }

void SetAbortKeys(const PString& keys) {
  console.abortKeys = keys;
  if (!door.localOnly) WaitOutputSent();
}

bool AbortRequested() {
  auto& keys = console.abortKeys;
  if (keys.empty()) return KeyAvailable();
  if (comm::OutputAborted()) return true;
  if (!KeyAvailable()) return false;
  uint8_t k = ReadKey();
  if (k == 0) {
    DropExtendedKey();
    return false;
  }
  if (keys.contains(k)) {
    PutBackKey(k);
    return true;
  }
  return false;
}

uint8_t TakeAbortKey() {
  // Waits without spinning: the time slice goes between polls.
  while (!AbortRequested()) IdleUntilDue();
  uint8_t k = ReadKey();
  if (!door.localOnly) PurgeOutput();
  console.abortKeys.clear();
  return k;
}

}  // namespace qova::rt
