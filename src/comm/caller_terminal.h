// The caller's terminal as the line's `auto` option found it out: asked of
// the host once, at start-up, before the door sends the caller anything.
#pragma once

#include "platform/terminal_facts.h"
#include "util/pstring.h"

namespace qova::rt {

// Asks the host about the caller's terminal on the open port (nothing on a
// local call or without a port) and keeps the answer in door.callerTerminal.
void FindCallerTerminal(platform::CallerEmulation emulation);

// The terminal in one line for the sysop: its type, its window size and
// what decided the code page ("XTERM-256COLOR, 100x30, UTF-8 by cursor
// report"; "no terminal type, no window size, CP437, no answer").
PString CallerTerminalText(const platform::CallerTerminal& terminal);

}  // namespace qova::rt
