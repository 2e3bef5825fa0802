// DOOR32.SYS: the eleven-line drop file of boards that hand a native door
// the caller's socket or serial line as an inherited descriptor.
#pragma once

#include <vector>

#include "door/drop_file_call.h"
#include "util/pstring.h"

namespace qova::rt {

// Builds the call from the file's lines; false, with the problem, when a
// line is not what the format says.
bool ReadDoor32Sys(const std::vector<PString>& lines, DropFileCall* call, DropFileProblem* problem);

}  // namespace qova::rt
