// A door's own hooks: the time-left and inactivity warnings and the sysop's
// hot keys. The door's std::functions are kept here and handed as they are
// to the watchdogs and the hot-key table once the door has started; a hook
// set before StartDoor is put in when the door starts.
#include <array>
#include <cstddef>
#include <optional>
#include <utility>

#include "core/call_facts.h"
#include "kit/door_end.h"
#include "kit/door_hooks_record.h"
#include "qova/door.h"
#include "sysop/hot_keys.h"
#include "sysop/watchdogs.h"

namespace qova::rt::kit {

namespace {

// What the door set, and whether it set it (an empty hook is "none").
struct DoorHooksRecord {
  std::optional<qova::TimeLeftHook> timeLeft;
  std::optional<qova::InactivityHook> inactivity;
  std::array<std::optional<qova::HotKeyHandler>, kHotKeyCount> hotKeys;
};

DoorHooksRecord& Record() {
  static DoorHooksRecord record;
  return record;
}

}  // namespace

void PutTimeLeft() {
  const auto& hook = Record().timeLeft;
  if (hook) SetTimeLeftWarning(*hook);
}

void PutInactivity() {
  const auto& hook = Record().inactivity;
  if (hook) SetInactivityWarning(*hook);
}

void PutHotKey(std::size_t code) {
  const auto& handler = Record().hotKeys[code];
  if (handler) SetHotKey(static_cast<uint8_t>(code), *handler);
}

void ApplyDoorHooks() {
  PutTimeLeft();
  PutInactivity();
  for (std::size_t code = 0; code < kHotKeyCount; ++code) PutHotKey(code);
}

void ForgetDoorHooks() { Record() = DoorHooksRecord{}; }

void KeepTimeLeft(qova::TimeLeftHook hook) { Record().timeLeft = std::move(hook); }
void KeepInactivity(qova::InactivityHook hook) { Record().inactivity = std::move(hook); }
void KeepHotKey(std::size_t code, qova::HotKeyHandler handler) { Record().hotKeys[code] = std::move(handler); }

}  // namespace qova::rt::kit

namespace qova {

// The public face, written over the runtime's own names.
using namespace rt;

void SetTimeLeftHook(TimeLeftHook hook) {
  kit::CallGoesOn();
  kit::KeepTimeLeft(std::move(hook));
  if (door.doorStarted) kit::PutTimeLeft();
}
void DefaultTimeLeftWarning(std::uint16_t minutesLeft) {
  kit::CallGoesOn();
  WarnTimeLeft(minutesLeft);
}

void SetInactivityHook(InactivityHook hook) {
  kit::CallGoesOn();
  kit::KeepInactivity(std::move(hook));
  if (door.doorStarted) kit::PutInactivity();
}
bool DefaultInactivityWarning(std::uint16_t minutesIdle) {
  kit::CallGoesOn();
  return WarnInactivity(minutesIdle);
}

void SetSysopHotKey(ExtendedKey key, qova::HotKeyHandler handler) {
  kit::CallGoesOn();
  const auto code = static_cast<std::size_t>(key);
  if (code >= kHotKeyCount) return;
  kit::KeepHotKey(code, std::move(handler));
  if (door.doorStarted) kit::PutHotKey(code);
}

}  // namespace qova
