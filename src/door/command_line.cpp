// The command line: parsed before the host is made (a report takes no
// sysop's terminal), acted on once it is.
#include "door/command_line.h"

#include "door/check_mode.h"
#include "core/call_facts.h"
#include "door/exit_handler.h"
#include "platform/host.h"

namespace qova::rt {

namespace {

// Starts from a fresh CommandLine, so a path or action gathered before the faulty argument is
// dropped and only the error text goes back.
CommandLine UsageError(const std::string& error) {
  CommandLine line;
  line.action = CommandLine::Action::kUsageError;
  line.error = error;
  return line;
}

}  // namespace

// Walks the arguments once, left to right, and returns at the first error; the branch order
// matters, since each test relies on the ones above having failed.
CommandLine ParseCommandLine(const std::vector<std::string>& args) {
  CommandLine line;
  bool optionsEnded = false, pathGiven = false;
  for (const std::string& a : args) {
    if (!optionsEnded && a == "--") {
      // From here on an argument is a path even with a leading dash: "-- -x" gives the drop file
      // "-x".
      optionsEnded = true;
    } else if (!optionsEnded && (a == "--help" || a == "-h")) {
      line.action = CommandLine::Action::kHelp;
      return line;  // help wins over anything else given
    } else if (!optionsEnded && a == "--version") {
      line.action = CommandLine::Action::kVersion;
    } else if (!optionsEnded && a == "--check") {
      // Replaces kRun only, while --version above overwrites kCheck, so version wins over check in
      // either order.
      if (line.action == CommandLine::Action::kRun) line.action = CommandLine::Action::kCheck;
    } else if (!optionsEnded && a.size() > 1 && a[0] == '-') {
      // A lone "-" does not get here, because of the size test; it goes on to be taken as a path.
      return UsageError("unknown option " + a);
    } else if (pathGiven) {
      return UsageError("one drop file or directory only (" + line.dropFile + " and " + a + ")");
    } else if (a.empty()) {
      return UsageError("an empty drop file path");
    } else if (a.size() > 255 || a.find('\0') != std::string::npos) {
      // The door keeps its paths as texts of at most 255 bytes.
      return UsageError("a drop file path longer than 255 characters");
    } else {
      // Empty paths were refused above, so an empty dropFile in the result means that none was
      // given.
      line.dropFile = a;
      pathGiven = true;
    }
  }
  return line;
}

std::string UsageText(const std::string& name) {
  return "usage: " + name + " [DROPFILE | DIRECTORY]\n"
         "       " + name + " --check [DROPFILE | DIRECTORY]\n"
         "       " + name + " -h | --help | --version\n"
         "\n"
         "Started by the BBS in the node's directory. With no argument the door\n"
         "reads a Remote Access tree (CONFIG.RA, EXITINFO.BBS) or else a DOOR32.SYS\n"
         "or DOOR.SYS in the current directory; DROPFILE names a DOOR32.SYS or\n"
         "DOOR.SYS (DIRECTORY: the one it holds). --check says what the door would\n"
         "find, touching nothing: exit 0 when it would run, 1 when it would stop.\n";
}

// Name "rumour" with version "1.2" and an empty kitVersion gives the single line "rumour 1.2";
// empty parts leave no stray space or line.
std::string VersionText(const DoorProgram& program) {
  std::string text = program.name;
  if (!program.version.empty()) text += " " + program.version;
  text += "\n";
  if (!program.kitVersion.empty()) text += "built with the qova kit " + program.kitVersion + "\n";
  return text;
}

// Each action but kRun returns from inside the switch, so the code after it is the door's own
// start.
int RunCommandLine(const CommandLine& line, const DoorProgram& program) {
  platform::Host& host = platform::TheHost();
  host.Process().SetProgramName(program.name);
  switch (line.action) {
    case CommandLine::Action::kHelp:
      host.Process().WriteStream(platform::Stream::kOutput, UsageText(program.name));
      return 0;
    case CommandLine::Action::kVersion:
      host.Process().WriteStream(platform::Stream::kOutput, VersionText(program));
      return 0;
    case CommandLine::Action::kUsageError:
      // Exit code 2 keeps a mistyped command apart from the 1 of a check that says the door would
      // stop.
      host.Process().TellStandardError(line.error + "\nTry '" + program.name + " --help'.");
      return 2;
    case CommandLine::Action::kCheck:
      return RunCheckMode(PString(std::string_view(line.dropFile)), program.check);
    case CommandLine::Action::kRun:
      break;
  }
  // The run function takes no parameters, so the path travels in the shared door state and must be
  // there before the program starts.
  door.dropFileArgument = PString(std::string_view(line.dropFile));
  return RunDoorProgram(program.run);
}

}  // namespace qova::rt
