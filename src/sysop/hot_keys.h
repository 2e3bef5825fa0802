// The sysop's hot keys, installed in the hook table's hotKeys.
//
// Hooks it calls (core/hooks.h): runCommand, for the shell key and the
// sysop's command keys; it must hand the call back with the caller's line
// and record as they were before.
#pragma once

namespace qova::rt {

// Empties the hot-key table and installs the sysop handlers (Alt-C the chat,
// unless the door turned it off).
void InstallSysopHotKeys();
// The body of the Alt-F1 .. Alt-F10 handlers (k = 1..10).
void RunSysopCommand(int k);

}  // namespace qova::rt
