// Door start-up: InitRuntime when the program starts, StartDoor once the
// application is ready to talk to the caller.
#include "door/start_door.h"

#include "comm/caller_terminal.h"
#include "comm/door_console.h"
#include "comm/fossil_port.h"
#include "comm/key_input.h"
#include "comm/terminal.h"
#include "core/bbs_file_io.h"
#include "core/door_exit.h"
#include "core/call_facts.h"
#include "door/door_hooks.h"
#include "door/drop_file_call.h"
#include "door/drop_file_source.h"
#include "door/drop_files.h"
#include "door/ra_config.h"
#include "door/seat_offer.h"
#include "platform/host.h"
#include "services/activity_log.h"
#include "services/language.h"
#include "services/node_files.h"
#include "sysop/hot_keys.h"
#include "sysop/status_line.h"
#include "sysop/watchdogs.h"
#include "util/text_utils.h"

namespace qova::rt {

namespace {

// The call a board's drop file describes (bbsKind kBbsDropFile).
DropFileCall& TheDropFileCall() {
  static DropFileCall call;
  return call;
}

PString FromHost(const std::string& s) { return PString(std::string_view(s)); }

bool IsSeparator(uint8_t c) { return c == '/' || c == '\\'; }

// On a line with the `auto` option: whether the caller's terminal is UTF-8,
// found out before the door's first byte reaches it, and one log line.
void LearnCallersTerminal() {
  TakeTerminalFromRecord();
  FindCallerTerminal(door.avatar  ? platform::CallerEmulation::kAvatar
                     : door.ansi ? platform::CallerEmulation::kAnsi
                                 : platform::CallerEmulation::kPlain);
  if (door.callerTerminal.found == platform::CallerTerminal::Found::kNotAsked) return;
  WriteLogLine("caller's terminal: " + CallerTerminalText(door.callerTerminal));
}

}  // namespace

PString UnusableDirectoryReason() {
  platform::Host& host = platform::TheHost();
  const std::string program = host.Process().ProgramPath();
  std::size_t programDir = program.find_last_of("/\\") + 1;  // with its separator
  // A program path relative to the current directory is joined to it.
  if (!program.empty() && program[0] != '/') programDir += host.Files().CurrentDir().size() + 1;
  if (host.Files().CurrentDir().size() + 1 > kLongestDirectory) {
    return "the current directory's path is longer than " + IntToStr(kLongestDirectory - 1) + " characters";
  }
  if (programDir > kLongestDirectory) {
    return "the door's own directory's path is longer than " + IntToStr(kLongestDirectory - 1) + " characters";
  }
  return {};
}

PString ProgramDirectory() {
  PString dir = bbsfiles::FullPath(FromHost(platform::TheProcess().ProgramPath()));
  while (!dir.empty() && !IsSeparator(dir.back())) dir.resize(dir.size() - 1);
  return dir;
}

void InitRuntime() {
  // The exit handler is RunDoorProgram's: it runs on every end of the program.
  platform::Host& host = platform::TheHost();
  if (const PString why = UnusableDirectoryReason(); !why.empty()) {
    WriteLn(PString(" \xFE Directory path too long, halting !"));
    TellBbsWhyStopping(why);
    EndDoor(0);
  }

  door.doorDir = ProgramDirectory();

  // Linux paths are longer than DOS's 80 characters: up to 255 are kept
  // (and a directory leaves room for a file name behind it, above).
  door.startDir = FromHost(host.Files().CurrentDir());
  door.startDirSlash = AddBackslash(door.startDir);

  InstallDoorHooks();
  InstallSysopHotKeys();
  comm::SetHotKeysEnabled(true);
  StartWatchdogs();

  door.comPort = 0;
  door.nodeNumber = 1;
}

bool ProbeBbsFile(const PString& name, const PString& variable) {
  platform::Host& host = platform::TheHost();
  if (host.Files().FileExists(name.str())) return true;
  std::optional<std::string> value = host.Process().GetEnv(variable.str());
  PString dir = AddBackslash(FromHost(value.value_or(std::string())));
  return host.Files().FileExists((dir + name).str());
}

void ResetDropFileCall() { TheDropFileCall() = DropFileCall{}; }

void TellBbsWhyStopping(const PString& reason) {
  platform::Host& host = platform::TheHost();
  // The sysop's terminal shows the local screen; a headless door's BBS logs standard error.
  if (!host.Console().HasSysopTerminal()) host.Process().TellStandardError(reason.str());
}

namespace {

// A call from a board's drop file, or the door ends saying why.
void TakeDropFileCall() {
  DropFileFinding found = FindDropFileCall(door.dropFileArgument);
  switch (found.outcome) {
    case DropFileOutcome::kReady:
      door.bbsKind = kBbsDropFile;
      door.dropFilePath = found.path;
      TheDropFileCall() = found.call;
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
  PString ra = FromHost(platform::TheProcess().GetEnv("RA").value_or(std::string()));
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
  door.exitInfo = TheDropFileCall().caller;
  door.comPort = TheDropFileCall().comPort;
  door.nodeNumber = TheDropFileCall().node;
  // As reading EXITINFO.BBS does: the status line drawn next shows the terminal.
  TakeTerminalFromRecord();
  MapDropFileLine(TheDropFileCall());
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
  // Defaults that survive only where CONFIG.RA is missing or too short.
  door.config.Clear();
  door.modem.Clear();
  door.config.Set(config::logFileName, door.doorDir + "QOVA.LOG");
  door.config.Set(config::statusBackground, 7);
  door.config.Set(config::chatForeground, 7);
}

PString NoBbsReason() {
  return "no CONFIG.RA here or in $RA, and no DOOR32.SYS or DOOR.SYS in " +
         PString(std::string_view(platform::TheFiles().CurrentDir()));
}

void StartDoor() {
  platform::Host& host = platform::TheHost();
  // A Ctrl-Break on the local keyboard does not end the door.
  host.Console().SetBreakCheck(false);
  // A second call keeps the caller's record it loaded the first time:
  // clearing it would write zeros back at the end (or nothing at all).
  door.configLoaded = false;
  if (!door.doorStarted) {
    door.exitInfoLoaded = false;
    door.exitInfo.Clear();
  }
  PrepareBbsDefaults();
  // Until the caller's record is read the caller's terminal counts as ANSI.
  door.ansi = true;
  DetectBbs();
  // CONFIG.RA's direct-video and snow-check options have no meaning here:
  // the local screen is always screen memory, drawn by the host. What
  // follows happens once, however often the door starts.
  if (door.doorStarted) return;
  door.doorStarted = true;
  // Both attributes start plain; the local screen is cleared.
  comm::SetLocalAttr(7);
  comm::NoteCallerAttr(7);
  host.Console().Screen().ClrScr(comm::LocalAttr());
  // The caller's record and the line the BBS names: from EXITINFO.BBS and
  // DORINFO1.DEF, or from the board's drop file.
  const bool dropFileCall = door.bbsKind == kBbsDropFile;
  if (dropFileCall) {
    UseDropFileCall();
  } else {
    ReadExitInfo();
    ReadDorInfo();
  }
  // The caller's language and the texts of chat and shell taken from it. A
  // board without LANGUAGE.RA: the built-in prompts, without the warnings a
  // Remote Access system missing its language files gets.
  if (dropFileCall && LanguageFilePath().empty()) {
    UseBuiltInPrompts();
  } else {
    LoadLanguage();
  }
  door.chatStartText = GetPrompt(69);
  door.chatEndText = GetPrompt(71);
  door.shellLeaveText = PString("\r\n") + GetPrompt(72) + "\r\n";
  door.shellReturnText = PString("\r\n") + GetPrompt(73) + "\r\n";
  // A caller at 0 bps is the sysop at the local keyboard: no line to open.
  // A drop file says so itself.
  door.localOnly = dropFileCall ? TheDropFileCall().line == CallerLine::kLocal : door.exitInfo.Get(exitinfo::baud) == 0;
  OpenCallerPort();
  LearnCallersTerminal();
  // From here on the door's text goes through the console, the poll runs
  // the watchdogs, and the caller hears of minutes left and idle minutes.
  InstallDoorConsole();
  RunWatchdogs();
  ShowStatusPage(static_cast<uint8_t>(door.exitInfo.Get(exitinfo::statusLine) + 10));
  SetTimeLeftWarning(StandardTimeLeftWarning());
  SetInactivityWarning(StandardInactivityWarning());
  // Every open names its own mode on this host: there is no open mode to
  // put back. DOS sharing and locks are the host's open-file-description
  // locks, which every Linux kernel the door runs on has: nothing to probe.
  WriteUserDoes("Using a door created with QOVA v3.00");
  // Headless with a remote caller: the sysop may sit down at a seat.
  OfferSysopSeat();
  // The caller's terminal from the caller's record.
  TakeTerminalFromRecord();
  DoorClrScr();
}

}  // namespace qova::rt
