// Door start-up: InitRuntime when the program starts, StartDoor once the
// application is ready to talk to the caller.
#include "door/start_door.h"

#include "comm/door_console.h"
#include "comm/fossil_port.h"
#include "comm/terminal.h"
#include "door/bbs_file_io.h"
#include "door/door_exit.h"
#include "door/door_state.h"
#include "door/drop_file_source.h"
#include "door/drop_files.h"
#include "door/ra_config.h"
#include "platform/host.h"
#include "services/activity_log.h"
#include "services/language.h"
#include "services/node_files.h"
#include "sysop/hot_keys.h"
#include "sysop/status_line.h"
#include "sysop/watchdogs.h"
#include "util/text_utils.h"

namespace {

PString FromHost(const std::string& s) { return PString(std::string_view(s)); }

bool IsSeparator(uint8_t c) { return c == '/' || c == '\\'; }

}  // namespace

void InitRuntime() {
  // The exit handler is RunDoorProgram's: it runs on every end of the program.
  platform::Host& host = platform::TheHost();

  // The directory of the door's own program file, with its separator.
  PString dir = bbsfiles::FullPath(FromHost(host.ProgramPath()));
  while (!dir.empty() && !IsSeparator(dir.back())) dir.resize(dir.size() - 1);
  door.doorDir = dir;

  // Linux paths are longer than DOS's 80 characters: up to 255 are kept.
  door.startDir = FromHost(host.CurrentDir());
  door.startDirSlash = AddBackslash(door.startDir);

  InstallSysopHotKeys();
  door.keys.hotKeysEnabled = true;
  door.watchdog.inactivityCounting = true;
  door.watchdog.chargingSuspended = false;

  door.comPort = 0;
  door.nodeNumber = 1;
}

bool ProbeBbsFile(const PString& name, const PString& variable) {
  platform::Host& host = platform::TheHost();
  if (host.FileExists(name.str())) return true;
  std::optional<std::string> value = host.GetEnv(variable.str());
  PString dir = AddBackslash(FromHost(value.value_or(std::string())));
  return host.FileExists((dir + name).str());
}

void TellBbsWhyStopping(const PString& reason) {
  platform::Host& host = platform::TheHost();
  // The sysop's terminal shows the local screen; a headless door's BBS logs standard error.
  if (!host.HasSysopTerminal()) host.WriteStream(platform::Stream::kError, "rumour: " + reason.str() + "\n");
}

namespace {

// A call from a board's drop file, or the door ends saying why.
void TakeDropFileCall() {
  DropFileFinding found = FindDropFileCall(door.dropFileArgument);
  switch (found.outcome) {
    case DropFileOutcome::kReady:
      door.bbsKind = kBbsDropFile;
      door.dropFilePath = found.path;
      door.dropCall = found.call;
      door.raPath.clear();  // no Remote Access directory: every other file is looked for here
      return;
    case DropFileOutcome::kNotFound:
      return;  // no BBS at all
    case DropFileOutcome::kCannotOpen:
      WriteLn(PString("\xFE Error opening ") + found.path + "! (READ)");
      TellBbsWhyStopping(found.reason);
      EndDoor(0);
    case DropFileOutcome::kBad:
      WriteLn(found.reason);  // echoed to standard error when headless
      WriteLogLine(found.reason);
      EndDoor(0);
  }
}

}  // namespace

void ReadRemoteAccessSystem() {
  door.bbsKind = kBbsRemoteAccess;
  PString ra = FromHost(platform::TheHost().GetEnv("RA").value_or(std::string()));
  door.raPath = ra.empty() ? ra : AddBackslash(ra);
  ReadRaConfig();
}

void DetectBbs() {
  door.bbsKind = kBbsNone;
  // A drop file on the command line wins; without one, Remote Access first.
  const bool remoteAccess = door.dropFileArgument.empty() && ProbeBbsFile("Config.RA", "RA");
  if (remoteAccess) {
    ReadRemoteAccessSystem();
  } else {
    TakeDropFileCall();
  }
  if (door.bbsKind == kBbsNone) {
    WriteLn(door.configLoaded ? PString(" \xFE Incompatible Remote Access version")
                              : PString(" \xFE No BBS system detected, halting !"));
    if (door.configLoaded) {
      TellBbsWhyStopping("CONFIG.RA is older than Remote Access 2.00");
    } else if (remoteAccess) {
      TellBbsWhyStopping("CONFIG.RA was found but cannot be read");
    } else {
      TellBbsWhyStopping(NoBbsReason());
    }
    EndDoor(0);
  }
}

namespace {

// The caller's record, line and node from the board's drop file; nothing
// of the Remote Access files (DORINFO1.DEF, USERON.BBS) is read.
void UseDropFileCall() {
  door.exitInfo = door.dropCall.caller;
  door.comPort = door.dropCall.comPort;
  door.nodeNumber = door.dropCall.node;
  // As reading EXITINFO.BBS does: the status line drawn next shows the terminal.
  TakeTerminalFromRecord();
  MapDropFileLine(door.dropCall);
}

}  // namespace

void OpenCallerPort() {
  if (door.localOnly || door.exitInfo.Get(exitinfo::userName).empty()) return;
  // COM1 is port 0; no COM port at all (0) asks for port FFFFh, which the
  // driver refuses.
  SetPort(static_cast<uint16_t>(door.comPort - 1));
  OpenPort();
}

void PrepareBbsDefaults() {
  door.exitInfoPath = bbsfiles::FullPath(door.startDirSlash + "EXITINFO.BBS");
  // 5. Defaults that survive only where CONFIG.RA is missing or too short.
  door.config.Clear();
  door.modem.Clear();
  door.config.Set(config::logFileName, door.doorDir + "QOVA.LOG");
  door.config.Set(config::statusBackground, 7);
  door.config.Set(config::chatForeground, 7);
}

PString NoBbsReason() {
  return "no CONFIG.RA here or in $RA, and no DOOR32.SYS or DOOR.SYS in " +
         PString(std::string_view(platform::TheHost().CurrentDir()));
}

void StartDoor() {
  platform::Host& host = platform::TheHost();
  // 1. A Ctrl-Break on the local keyboard does not end the door.
  host.SetBreakCheck(false);
  // 2-4. A second call keeps the caller's record it loaded the first time:
  // clearing it would write zeros back at the end (or nothing at all).
  door.configLoaded = false;
  if (!door.doorStarted) {
    door.exitInfoLoaded = false;
    door.exitInfo.Clear();
  }
  door.dorInfoRead = false;
  PrepareBbsDefaults();
  // 6-7.
  door.ansi = true;
  DetectBbs();
  // 8. CONFIG.RA's direct-video and snow-check options have no meaning here:
  // the local screen is always screen memory, drawn by the host.
  // 9.
  if (door.doorStarted) return;
  door.doorStarted = true;
  // 10. Both attributes start plain; the local screen is cleared.
  door.term.localAttr = 7;
  door.term.remoteAttr = 7;
  host.Screen().ClrScr(door.term.localAttr);
  // 11.
  const bool dropFileCall = door.bbsKind == kBbsDropFile;
  if (dropFileCall) {
    UseDropFileCall();
  } else {
    ReadExitInfo();
    ReadDorInfo();
  }
  // 12-13. A board without LANGUAGE.RA: the built-in prompts, without the
  // warnings a Remote Access system missing its language files gets.
  if (dropFileCall && LanguageFilePath().empty()) {
    UseBuiltInPrompts();
  } else {
    LoadLanguage();
  }
  door.chatStartText = GetPrompt(69);
  door.chatEndText = GetPrompt(71);
  door.shellLeaveText = PString("\r\n") + GetPrompt(72) + "\r\n";
  door.shellReturnText = PString("\r\n") + GetPrompt(73) + "\r\n";
  // 14-15.
  door.localOnly = dropFileCall ? door.dropCall.line == CallerLine::kLocal : door.exitInfo.Get(exitinfo::baud) == 0;
  OpenCallerPort();
  // 16-19.
  InstallDoorConsole();
  RunWatchdogs();
  ShowStatusPage(static_cast<uint8_t>(door.exitInfo.Get(exitinfo::statusLine) + 10));
  door.watchdog.timeLeftHook = WarnTimeLeft;
  door.watchdog.inactivityHook = WarnInactivity;
  // 20. Every open names its own mode on this host: there is no open mode to put back.
  // 21.
  WriteUserDoes("Using a door created with QOVA v3.00");
  // 22. The host keeps DOS sharing and locks with open-file-description
  // locks, which every Linux kernel the door runs on has: locking is there,
  // and the probe needs no file.
  door.lockingAvailable = true;
  // 23.
  TakeTerminalFromRecord();
  // 24.
  DoorClrScr();
}
