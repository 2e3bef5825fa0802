// A door's own hooks: the time-left and inactivity warnings and the sysop's
// hot keys, kept in the door's hook table.
#include <type_traits>

#include "core/door_state.h"
#include "kit/door_end.h"
#include "qova/door.h"
#include "sysop/watchdogs.h"

namespace qova {

static_assert(std::is_same_v<TimeLeftHook, TimeLeftHookFn>);
static_assert(std::is_same_v<InactivityHook, InactivityHookFn>);
static_assert(std::is_same_v<qova::HotKeyHandler, ::HotKeyHandler>);

void SetTimeLeftHook(TimeLeftHook hook) {
  kit::CallGoesOn();
  door.hooks.timeLeft = hook;
}
void DefaultTimeLeftWarning(std::uint16_t minutesLeft) {
  kit::CallGoesOn();
  WarnTimeLeft(minutesLeft);
}

void SetInactivityHook(InactivityHook hook) {
  kit::CallGoesOn();
  door.hooks.inactivity = hook;
}
bool DefaultInactivityWarning(std::uint16_t minutesIdle) {
  kit::CallGoesOn();
  return WarnInactivity(minutesIdle);
}

void SetSysopHotKey(ExtendedKey key, HotKeyHandler handler) {
  kit::CallGoesOn();
  const auto code = static_cast<std::size_t>(key);
  if (code < door.hooks.hotKeys.size()) door.hooks.hotKeys[code] = handler;
}

}  // namespace qova
