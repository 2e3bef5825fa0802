// Running child programs while the caller stays on line.
#pragma once

#include "util/pstring.h"

void RunCommand(const PString& commandTemplate);
// Has no meaning on this host: the child gets its own process.
void ResizeProgramMemory();
