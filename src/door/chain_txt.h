// CHAIN.TXT: the 31-line drop file of WWIV-style boards, the one classic
// file that names the caller's window; the caller's line is a COM port,
// reached through DOOR_COM1 ... DOOR_COM8.
#pragma once

#include <vector>

#include "door/drop_file_call.h"
#include "util/pstring.h"

namespace qova::rt {

// Builds the call from the file's lines; false, with the problem, when a
// line is not what the format says.
bool ReadChainTxt(const std::vector<PString>& lines, DropFileCall* call, DropFileProblem* problem);

}  // namespace qova::rt
