// Running a door on the real host: the Linux host installed, the door run,
// its end caught once and turned into the exit code.
#include <string>
#include <vector>

#include "door/command_line.h"
#include "door/exit_handler.h"
#include "kit/door_end.h"
#include "platform/linux/linux_host.h"
#include "qova/door.h"

namespace qova {

// The public face, written over the runtime's own names.
using namespace rt;

namespace {

// The last part of the path the program was started by ("door" without one).
std::string ProgramFileName(const char* path) {
  std::string name = path != nullptr ? path : "";
  name = name.substr(name.rfind('/') + 1);
  return name.empty() ? "door" : name;
}

}  // namespace

int RunDoor(const std::function<void()>& door) {
  auto host = platform::MakeLinuxHost();
  platform::InstallHost(host.get());
  return RunDoorProgram([&door] { kit::RunDoorFunction(door); });
}

int RunDoor(int argc, char** argv, const qova::DoorProgram& program) {
  const CommandLine line = ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  // Only a run for a caller takes the sysop's terminal; the answers and the
  // check report go to plain standard output.
  auto host = platform::MakeLinuxHost(line.action == CommandLine::Action::kRun);
  platform::InstallHost(host.get());
  rt::DoorProgram own;
  own.name = program.name.empty() ? ProgramFileName(argc > 0 ? argv[0] : nullptr) : program.name;
  own.version = program.version;
  own.kitVersion = Version();
  own.run = [&program] { kit::RunDoorFunction(program.run); };
  own.check = program.check;
  return RunCommandLine(line, own);
}

}  // namespace qova
