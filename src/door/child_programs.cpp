// Running a child program while the caller stays on line: the caller's
// drop file and node record handed over before, everything taken back after.
#include "door/child_programs.h"

#include <utility>

#include "comm/fossil_port.h"
#include "door/command_template.h"
#include "core/door_exit.h"
#include "core/call_facts.h"
#include "door/drop_files.h"
#include "door/start_door.h"
#include "platform/host.h"
#include "services/node_files.h"
#include "sysop/status_line.h"
#include "sysop/watchdogs.h"

namespace qova::rt {

namespace {

ChildLauncher& Launcher() {
  static ChildLauncher launcher;
  return launcher;
}

// The child as the host runs it: the program and its arguments word by word,
// never through a shell. The command interpreter alone is an interactive shell.
platform::ChildCommand ChildFor(const PString& commandTemplate) {
  platform::ChildCommand child;
  std::vector<std::string> words = CommandWords(commandTemplate);
  if (words.empty()) return child;
  child.program = words.front();
  child.args.assign(words.begin() + 1, words.end());
  auto comspec = platform::TheProcess().GetEnv("COMSPEC");
  child.interactiveShell = child.args.empty() && comspec && *comspec == child.program;
  return child;
}

}  // namespace

void RunCommand(const PString& commandTemplate) {
  auto& host = platform::TheHost();

  // Star codes.
  StarCodeEffects effects;
  PString expanded = ExpandStarCodes(commandTemplate, &effects);

  // The child's time is not the caller's.
  bool wasSuspended = ChargingSuspended();
  SetChargingSuspended(true);

  // The child sees the caller's current data.
  WriteExitInfo();

  // No status line while the child has the screen.
  ShowStatusPage(10);

  // Into the directory the door was started in.
  std::string returnDir = host.Files().CurrentDir();
  CheckIo(host.Files().ChangeDir(door.startDir.str()));

  // Program and parameter text.
  PString program, params;
  SplitCommand(expanded, &program, &params);

  // The node record as the door knows it.
  WriteUserOnRecord();

  // The line for the child, unless it should stay with the door.
  if (!effects.keepPort) ClosePort();

  // The child, after everything the door sent.
  FlushSends();
  if (const ChildLauncher launcher = Launcher(); effects.viaHook && launcher) {
    launcher(program, params);
  } else {
    platform::ChildCommand child = ChildFor(commandTemplate);
    if (!child.program.empty()) host.Process().RunChild(child);
  }

  // The line back.
  OpenCallerPort();

  // The child's run time is no idle time of the caller's.
  RestartIdleTime();

  // Back where the door was.
  CheckIo(host.Files().ChangeDir(returnDir));

  // The child may have changed the caller's record.
  ReadExitInfo();

  // A served chat wish.
  if (effects.clearChatWish) door.exitInfo.Set(exitinfo::wantsChat, false);

  // The status line of the record as it is now.
  ShowStatusPage(static_cast<uint8_t>(door.exitInfo.Get(exitinfo::statusLine) + 10));

  // Charging as it was.
  SetChargingSuspended(wasSuspended);

  // The node record is the door's own again.
  WriteUserOnRecord();
}

void SetChildLauncher(ChildLauncher launcher) { Launcher() = std::move(launcher); }

void ResetChildPrograms() { Launcher() = ChildLauncher(); }

void DoorCommandRunner::Run(const PString& commandTemplate) { RunCommand(commandTemplate); }

}  // namespace qova::rt
