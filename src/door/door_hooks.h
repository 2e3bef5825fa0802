// Filling the hook table (core/hooks.h) with the door's own handlers: the
// seams through which the lower layers call up.
#pragma once

namespace qova::rt {

// Wires the poll's watchdogs, the console's output filter, the status page,
// the log line and running a command. The hot keys, the time-left and
// inactivity warnings and the exec hook are set where the door starts and
// by the application. InitRuntime calls this.
void InstallDoorHooks();

// A fresh door: every run state cleared (the shared record, and each
// module's own through its reset) and the hooks wired as InstallDoorHooks
// wires them, as a program sees it before start-up.
void ResetDoor();

}  // namespace qova::rt
