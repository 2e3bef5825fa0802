// Running a door on the real host: the Linux host installed, the door run,
// its end caught once and turned into the exit code.
#include "door/exit_handler.h"
#include "platform/linux/linux_host.h"
#include "qova/door.h"

namespace qova {

int RunDoor(const std::function<void()>& door) {
  auto host = platform::MakeLinuxHost();
  platform::InstallHost(host.get());
  return RunDoorProgram(door);
}

}  // namespace qova
