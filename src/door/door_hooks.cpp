#include "door/door_hooks.h"

#include "comm/key_input.h"
#include "comm/wide_window.h"
#include "core/door_state.h"
#include "door/child_programs.h"
#include "services/activity_log.h"
#include "sysop/control_codes.h"
#include "sysop/status_line.h"
#include "sysop/watchdogs.h"

namespace qova::rt {

void InstallDoorHooks() {
  DoorHooks& hooks = door.hooks;
  hooks.runWatchdogs = RunWatchdogs;
  hooks.ticksUntilWatchdogsAct = TicksUntilWatchdogsAct;
  hooks.boundedWatchdogs = RunWatchdogs;
  hooks.outputFilter = ControlCodeFilter;
  hooks.outputPlainPrefix = ControlCodePlainPrefix;
  hooks.outputWholeCode = ControlCodeWhole;
  hooks.showStatusPage = ShowStatusPage;
  hooks.writeLogLine = WriteLogLine;
  hooks.runCommand = RunCommand;
}

void ResetDoor() {
  door = DoorState{};
  ResetCallerKeys();
  ResetWideWindow();
  InstallDoorHooks();
}

}  // namespace qova::rt
