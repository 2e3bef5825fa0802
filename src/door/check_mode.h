// `--check`: what the door would find if the BBS started it now, said
// without opening the caller's line or writing any file: the kind of BBS
// and drop file, the caller, how the line would be reached, the language
// and log files, and the application's own files. The last line says
// whether the door would run.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "util/pstring.h"

namespace qova::rt {

// argument: the command line's DROPFILE or DIRECTORY ("" when none).
// Returns 0 when the door would run, 1 when it would stop at once.
int RunCheckMode(const PString& argument, const std::function<bool(std::vector<std::string>*)>& appCheck);

}  // namespace qova::rt
