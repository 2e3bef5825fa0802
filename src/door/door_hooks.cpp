#include "door/door_hooks.h"

#include "comm/door_console.h"
#include "comm/fossil_port.h"
#include "comm/key_input.h"
#include "comm/local_render.h"
#include "comm/terminal.h"
#include "core/call_facts.h"
#include "core/upward.h"
#include "door/child_programs.h"
#include "door/start_door.h"
#include "services/activity_log.h"
#include "services/display_file.h"
#include "services/language.h"
#include "services/node_files.h"
#include "sysop/chat.h"
#include "sysop/control_codes.h"
#include "sysop/hot_keys.h"
#include "sysop/seat_facts.h"
#include "sysop/status_line.h"
#include "sysop/watchdogs.h"

namespace qova::rt {

namespace {

// The door's own implementation of each seam, alive as long as the program.
DoorWatchdogs theWatchdogs;
DoorControlCodes theControlCodes;
SysopHotKeys theHotKeys;
DoorStatusPages theStatusPages;
DoorCommandRunner theCommandRunner;

}  // namespace

void InstallDoorHooks() {
  UpwardSeams& seams = Upward();
  seams.watchdogs = &theWatchdogs;
  seams.outputFilter = &theControlCodes;
  seams.hotKeys = &theHotKeys;
  seams.statusPages = &theStatusPages;
  seams.commandRunner = &theCommandRunner;
}

void ResetDoor() {
  door = CallFacts{};
  comm::ResetPort();
  comm::ResetTerminal();
  comm::ResetLocalRender();
  comm::ResetConsole();
  comm::ResetKeyInput();
  ResetControlCodes();
  ResetStatusLine();
  ResetWatchdogs();
  ResetChat();
  ResetSeatFacts();
  ResetHotKeys();
  ResetLanguage();
  ResetDisplay();
  ResetNodeFiles();
  ResetDropFileCall();
  ResetChildPrograms();
  SetDoorLogFile(PString());
  InstallDoorHooks();
}

}  // namespace qova::rt
