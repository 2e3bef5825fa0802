// Running child programs while the caller stays on line.
#pragma once

#include "util/pstring.h"

void RunCommand(const PString& commandTemplate);
