// DOOR.SYS: the 52-line drop file; the caller's line is a COM port, reached
// as DORINFO1.DEF's is (through DOOR_COM1 ... DOOR_COM8).
#pragma once

#include <vector>

#include "door/drop_file_call.h"
#include "util/pstring.h"

namespace qova::rt {

// Builds the call from the file's lines; false, with the problem, when a
// line is not what the format says.
bool ReadDoorSys(const std::vector<PString>& lines, DropFileCall* call, DropFileProblem* problem);

}  // namespace qova::rt
