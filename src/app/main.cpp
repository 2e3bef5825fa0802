// The rumour door program: the Linux host, then the door, with its end
// caught once here and turned into the exit code.
#include "app/rumour_door.h"
#include "door/exit_handler.h"
#include "platform/linux/linux_host.h"

int main() {
  auto host = platform::MakeLinuxHost();
  platform::InstallHost(host.get());
  return RunDoorProgram(RunRumourDoor);
}
