// The door's command line: `NAME [DROPFILE | DIRECTORY]`, `--check [...]`,
// `--help`, `--version`. A Remote Access board gives none; a DOOR32.SYS or
// DOOR.SYS board gives the drop file's path (or its directory).
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace qova::rt {

struct CommandLine {
  enum class Action { kRun, kCheck, kHelp, kVersion, kUsageError };
  Action action = Action::kRun;
  std::string dropFile;  // DROPFILE or DIRECTORY; "" when none was given
  std::string error;     // kUsageError: what was wrong, one line
};

// args: the arguments after the program's name.
CommandLine ParseCommandLine(const std::vector<std::string>& args);

// What a door program tells the command line about itself.
struct DoorProgram {
  std::string name;     // as the sysop types it, e.g. "rumour"
  std::string version;  // one line (UTF-8) for --version
  std::function<void()> run;  // the application, as RunDoorProgram runs it
  // Lines --check adds about the application's own files; false when the
  // door would stop at once because of them (the reason as the last line).
  std::function<bool(std::vector<std::string>* lines)> check;
};

std::string UsageText(const std::string& name);

// Acts on the command line: usage and version on standard output (exit 0),
// a usage error on standard error (exit 2), --check's report (exit 0 or 1),
// or the door itself (its exit code).
int RunCommandLine(const CommandLine& line, const DoorProgram& program);

}  // namespace qova::rt
