// A door's start (the runtime set up, the BBS's files read, the caller's
// line opened) and its planned end.
#include "core/door_exit.h"
#include "door/start_door.h"
#include "qova/door.h"

// The public face over the runtime's own names.
namespace qova {
using namespace rt;
}  // namespace qova

namespace qova {

void StartDoor() {
  InitRuntime();
  rt::StartDoor();
}

void EndDoor(int exitCode) { rt::EndDoor(exitCode); }

}  // namespace qova
