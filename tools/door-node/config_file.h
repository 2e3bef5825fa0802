// door-node's config file (--config FILE): INI, read with inih. Its one
// section, [door-node], holds the command line's long options as keys
// ("nodes = 16", "ssh = 0.0.0.0:22", "board = XYZ" once per board; an
// option without a value as "passwords = yes"). Options on the command
// line come after the file's and so win. A key that is no option, a value
// an option does not take, or a line that is no INI is an error naming the
// file and the line.
#pragma once

#include <string>
#include <vector>

namespace doornode {

// The file's settings as command-line arguments (without the program's
// name); a cli::OptionError "FILE:LINE: ..." when it has a bad line or
// cannot be read.
std::vector<std::string> ConfigArguments(const std::string& path);

}  // namespace doornode
