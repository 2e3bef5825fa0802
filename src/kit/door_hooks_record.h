// The hooks a door put in (time-left, inactivity, the sysop's hot keys):
// kept by the kit whenever the door sets them, before StartDoor too, and
// handed to the watchdogs and the hot-key table once the door has started.
#pragma once

#include <cstddef>

#include "qova/door.h"

namespace qova::rt::kit {

// Keep what the door set (an empty hook: none).
void KeepTimeLeft(qova::TimeLeftHook hook);
void KeepInactivity(qova::InactivityHook hook);
void KeepHotKey(std::size_t code, qova::HotKeyHandler handler);
// Put what the door set for one hook into the runtime (nothing when the
// door set nothing for it).
void PutTimeLeft();
void PutInactivity();
void PutHotKey(std::size_t code);

// Puts all the door's recorded hooks into the runtime, over what
// start-up put there (StartDoor calls it after the runtime's start).
void ApplyDoorHooks();
// Forgets every recorded hook: a fresh door (the test host's new BBS).
void ForgetDoorHooks();

}  // namespace qova::rt::kit
