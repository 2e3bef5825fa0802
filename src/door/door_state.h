// DoorState: the door's one global record. It holds all run state: the
// record images, the paths, the call facts, and each module's own state as
// a sub-record. A test resets the whole door with one assignment
// (`door = DoorState{}`); nothing else of the door is global.
#pragma once

#include <cstdint>

#include "comm/console_state.h"
#include "comm/key_state.h"
#include "comm/port_state.h"
#include "comm/render_state.h"
#include "comm/screen_state.h"
#include "comm/terminal_state.h"
#include "door/drop_file_call.h"
#include "door/records/config_layout.h"
#include "door/records/exit_info_layout.h"
#include "door/records/useron_layout.h"
#include "services/display_state.h"
#include "services/language_state.h"
#include "sysop/control_code_state.h"
#include "sysop/status_state.h"
#include "sysop/watchdog_state.h"
#include "util/pstring.h"

// An application's launcher for child programs (program, parameter text).
using ShellHookFn = void (*)(const PString& program, const PString& params);

// bbsKind values.
inline constexpr uint8_t kBbsRemoteAccess = 0;
inline constexpr uint8_t kBbsNone = 2;
inline constexpr uint8_t kBbsDropFile = 3;  // a board's DOOR32.SYS or DOOR.SYS describes the call

struct DoorState {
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
  bool dorInfoRead = false;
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
  // none), the file read and the call it describes (bbsKind kBbsDropFile).
  PString dropFileArgument;
  PString dropFilePath;
  DropFileCall dropCall;

  // Mode and run state.
  bool doorStarted = false;
  bool localOnly = false;
  bool ansi = false;
  bool avatar = false;
  bool lockingAvailable = false;
  PString chatStartText, chatEndText;
  PString shellLeaveText, shellReturnText;
  ShellHookFn shellHook = nullptr;
  bool exitHandlerRunning = false;  // a stop asked for inside the exit handler ends at once

  // Each module's own state.
  comm::PortState port;
  comm::TerminalState term;
  comm::RenderState render;
  comm::ConsoleState console;
  comm::KeyState keys;
  comm::ScreenServicesState screen;
  sysop::ControlCodeState codes;
  sysop::StatusState status;
  sysop::WatchdogState watchdog;
  services::LanguageState language;
  services::DisplayState display;
};

extern DoorState door;
