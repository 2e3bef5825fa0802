// Running child programs while the caller stays on line (the hook table's
// runCommand). A command template asking for the application's own launcher
// calls the hook table's exec hook, when an application has set one.
#pragma once

#include "util/pstring.h"

namespace qova::rt {

void RunCommand(const PString& commandTemplate);

}  // namespace qova::rt
