// What every tool says the same way: its version, and a command line it
// cannot run with.
#pragma once

#include <string>
#include <string_view>

namespace cli {

// The --version text of a tool: "door-node (qova) 3.0.0" and a line end.
std::string VersionText(std::string_view tool);

// Writes "TOOL: PROBLEM" and "Try 'TOOL --help'." to standard error and
// returns 2, a usage error's exit code.
int UsageError(std::string_view tool, std::string_view problem);

}  // namespace cli
