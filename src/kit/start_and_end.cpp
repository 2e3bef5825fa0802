// A door's start (the runtime set up, the BBS's files read, the caller's
// line opened) and its planned end.
#include "core/door_exit.h"
#include "door/start_door.h"
#include "kit/door_end.h"
#include "qova/door.h"

namespace qova {

void StartDoor() {
  kit::CallGoesOn();
  InitRuntime();
  ::StartDoor();
}

void EndDoor(int exitCode) {
  kit::CallGoesOn();
  ::EndDoor(exitCode);
}

}  // namespace qova
