// Registering the door's own implementations of the seams through which the
// lower layers call up (core/upward.h), and returning every module to its
// start state.
#pragma once

namespace qova::rt {

// Registers the poll's watchdogs, the console's output filter, the sysop's
// hot keys, the status pages and running a command. The hot keys' handlers,
// the time-left and inactivity warnings and the application's child
// launcher are set where the door starts and by the application.
// InitRuntime calls this.
void InstallDoorHooks();

// A fresh door: the shared record cleared, each module's own reset run
// (no state of any module left from before) and the seams registered as
// InstallDoorHooks registers them, as a program sees it before start-up.
void ResetDoor();

}  // namespace qova::rt
