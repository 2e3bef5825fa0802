// The rumour door program: its command line, the Linux host, then the
// door, with its end caught once and turned into the exit code.
#include <string>
#include <vector>

#include "app/rumour_door.h"
#include "app/rumour_store.h"
#include "door/command_line.h"
#include "platform/linux/linux_host.h"

int main(int argc, char** argv) {
  const CommandLine line = ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  // Only a run for a caller takes the sysop's terminal; the answers and the
  // check report go to plain standard output.
  auto host = platform::MakeLinuxHost(line.action == CommandLine::Action::kRun);
  platform::InstallHost(host.get());
  DoorProgram program;
  program.name = "rumour";
  program.version = "Qel!Rumour v0.4\xC3\x9F";
  program.run = RunRumourDoor;
  program.check = CheckRumourStore;
  return RunCommandLine(line, program);
}
