// The BBS's activity log.
#pragma once

#include "util/pstring.h"

namespace qova::rt {

void WriteLogLine(const PString& text);
// The file the next line goes to ("" when no log is configured).
PString ActivityLogPath();
// The door's own log file in place of the BBS's ("*N" the node number as
// there); "" goes back to the BBS's.
void SetDoorLogFile(const PString& name);

}  // namespace qova::rt
