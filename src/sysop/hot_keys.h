// The sysop's hot keys.
#pragma once

// Empties the hot-key table and installs the sysop handlers (Alt-C the chat,
// unless the door turned it off).
void InstallSysopHotKeys();
// The body of the Alt-F1 .. Alt-F10 handlers (k = 1..10).
void RunSysopCommand(int k);
