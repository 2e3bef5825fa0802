// The door program's own path, as the board started it.
#pragma once

#include <string>

namespace qova::rt {

namespace platform {

// The path the program was started by (the file name given to execve), its
// directory made absolute with symbolic links resolved but its last name
// kept: a door started through a link in a door directory of its own lives
// in that directory, where its data is, not beside the file the link points
// at. The program file itself (/proc/self/exe) when that path no longer
// names it (the program changed directory before asking, or the path is
// gone); "" when neither can be read.
std::string StartedProgramPath();

}  // namespace platform

}  // namespace qova::rt
