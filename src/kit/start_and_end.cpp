// A door's start (the runtime set up, the BBS's files read, the caller's
// line opened) and its planned end.
#include "core/door_exit.h"
#include "door/start_door.h"
#include "qova/door.h"

namespace qova {

// The public face, written over the runtime's own names.
using namespace rt;

void StartDoor() {
  InitRuntime();
  rt::StartDoor();
}

void EndDoor(int exitCode) { rt::EndDoor(exitCode); }

}  // namespace qova
