// DOORFILE.SR: the 8-line drop file; the caller's line is a COM port (1 to 4),
// reached through DOOR_COM1 ... DOOR_COM4.
#pragma once

#include <vector>

#include "door/drop_file_call.h"
#include "util/pstring.h"

namespace qova::rt {

// Builds the call from the file's lines; false, with the problem, when a
// line is not what the format says.
bool ReadDoorFileSr(const std::vector<PString>& lines, DropFileCall* call, DropFileProblem* problem);

}  // namespace qova::rt
