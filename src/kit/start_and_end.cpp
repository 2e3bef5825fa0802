// A door's start (the runtime set up, the BBS's files read, the caller's
// line opened) and its planned end.
#include "core/door_exit.h"
#include "door/start_door.h"
#include "qova/door.h"

namespace qova {

void StartDoor() {
  InitRuntime();
  ::StartDoor();
}

void EndDoor(int exitCode) { ::EndDoor(exitCode); }

}  // namespace qova
