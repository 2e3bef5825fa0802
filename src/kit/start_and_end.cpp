// A door's start (the runtime set up, the BBS's files read, the caller's
// line opened) and its planned end.
#include "core/door_exit.h"
#include "door/start_door.h"
#include "kit/door_end.h"
#include "kit/door_hooks_record.h"
#include "kit/paging_reset.h"
#include "qova/door.h"

namespace qova {

// The public face, written over the runtime's own names.
using namespace rt;

void StartDoor() {
  kit::CallGoesOn();
  InitRuntime();
  rt::StartDoor();
  // The door's own hooks, set before the start too, over start-up's.
  kit::ApplyDoorHooks();
  kit::ForgetPages();
}

void EndDoor(int exitCode) {
  kit::CallGoesOn();
  rt::EndDoor(exitCode);
}

}  // namespace qova
