// The BBS's activity log.
#pragma once

#include "util/pstring.h"

namespace qova::rt {

void WriteLogLine(const PString& text);
// The file the next line goes to ("" when no log is configured).
PString ActivityLogPath();

}  // namespace qova::rt
