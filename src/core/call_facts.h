// CallFacts: what the whole door shares about the call, read-mostly and
// written by start-up and the exit handler: the BBS's record images, the
// paths, the line and mode of the call. Every module keeps its own state in
// its own files;
// ResetDoor (door/door_hooks.h) returns the record and every module to its
// start state.
#pragma once

#include <cstdint>

#include "core/door_exit.h"
#include "core/records/config_layout.h"
#include "core/records/exit_info_layout.h"
#include "core/records/useron_layout.h"
#include "platform/terminal_facts.h"
#include "util/pstring.h"

namespace qova::rt {

// bbsKind values.
inline constexpr uint8_t kBbsRemoteAccess = 0;
inline constexpr uint8_t kBbsNone = 2;
inline constexpr uint8_t kBbsDropFile = 3;  // a board's DOOR32.SYS or DOOR.SYS describes the call

struct CallFacts {
  // Paths: every directory text ends in a separator unless empty.
  PString doorDir;        // directory of the door's own program file
  PString startDir;       // current directory at start (no trailing separator but a root)
  PString startDirSlash;  // startDir with its separator
  PString raPath;         // the Remote Access system directory
  PString exitInfoPath;   // full path of EXITINFO.BBS

  // BBS data.
  uint8_t bbsKind = kBbsNone;
  ExitInfoImage exitInfo;
  bool exitInfoLoaded = false;
  bool exitInfoWritten = false;
  uint8_t comPort = 0;
  uint8_t nodeNumber = 1;
  uint32_t userOnIndex = 0;
  UserOnImage userOnRecord;
  bool userOnFound = false;
  ConfigImage config;
  bool configLoaded = false;
  ModemImage modem;
  bool modemLoaded = false;
  // A board's drop file: the command line's DROPFILE or DIRECTORY ("" when
  // none) and the file read (bbsKind kBbsDropFile).
  PString dropFileArgument;
  PString dropFilePath;

  // Mode and run state.
  bool doorStarted = false;
  bool localOnly = false;
  bool ansi = false;
  bool avatar = false;
  PString chatStartText, chatEndText;
  PString shellLeaveText, shellReturnText;
  bool exitHandlerRunning = false;  // a stop asked for inside the exit handler ends at once
  CallEnd callEnd;                  // the first end asked for (door_exit.h)
  // What the line's `auto` option found out about the caller's terminal
  // (Found::kNotAsked without it). The door's own screens stay 80 x 25
  // whatever window size it names.
  platform::CallerTerminal callerTerminal;
};

extern CallFacts door;

}  // namespace qova::rt
