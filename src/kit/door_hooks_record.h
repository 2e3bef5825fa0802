// The hooks a door put in (time-left, inactivity, the sysop's hot keys):
// kept by the kit whenever the door sets them, before StartDoor too, and
// put into the door's hook table once the door has started.
#pragma once

namespace kit {

// Puts the door's recorded hooks into the hook table, over what start-up
// put there (StartDoor calls it after the runtime's start).
void ApplyDoorHooks();
// Forgets every recorded hook: a fresh door (the test host's new BBS).
void ForgetDoorHooks();

}  // namespace kit
