// Starting and ending a door: the real host installed, the door run, its
// end caught once and turned into the exit code.
#include "core/door_exit.h"
#include "door/exit_handler.h"
#include "door/start_door.h"
#include "platform/linux/linux_host.h"
#include "qova/door.h"

namespace qova {

int RunDoor(const std::function<void()>& door) {
  auto host = platform::MakeLinuxHost();
  platform::InstallHost(host.get());
  return RunDoorProgram(door);
}

void StartDoor() {
  InitRuntime();
  ::StartDoor();
}

void EndDoor(int exitCode) { ::EndDoor(exitCode); }

}  // namespace qova
