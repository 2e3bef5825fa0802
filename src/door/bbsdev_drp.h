// BBSDEV.DRP: the UTF-8 drop file of 19 lines that names the caller's
// connection (an inherited socket, standard input and output, or none),
// the window, the code page and the time the call must end.
#pragma once

#include <cstdint>
#include <vector>

#include "door/drop_file_call.h"
#include "util/pstring.h"

namespace qova::rt {

// Builds the call from the file's lines, nowUtc being the time now in
// seconds since 1970 (UTC), which the log-off time is counted from; false,
// with the problem, when a line is not what the format says.
bool ReadBbsDevDrp(const std::vector<PString>& lines, int64_t nowUtc, DropFileCall* call, DropFileProblem* problem);

// An RFC 3339 time ("2026-08-29T20:00:00Z", "2026-08-29t22:00:00.5+02:00")
// in seconds since 1970 (UTC); false when the text is not one.
bool ParseRfc3339(const PString& text, int64_t* utcSeconds);

}  // namespace qova::rt
