// The real host: POSIX files and clock, ncurses for the sysop's terminal,
// the serial driver over the transports DOOR_COM<n> names.
#pragma once

#include <memory>

#include "platform/host.h"

namespace qova::rt {

namespace platform {
// Makes the host for this process: takes the sysop's terminal when standard
// input and output are one (and DOOR_LOCAL is not "none"), else headless.
// Without sysopTerminal it is always headless (for a run that only reports).
std::unique_ptr<Host> MakeLinuxHost(bool sysopTerminal = true);
}  // namespace platform

}  // namespace qova::rt
