// getopt_long's answers turned into messages that name the option.
#pragma once

#include <getopt.h>

#include <string>

namespace cli {

// "--port" for the option of table whose value is val ("?" for none).
std::string LongOptionName(const option* table, int val);

// The cli::OptionError for getopt_long's ':' (a value missing) or '?' (an
// unknown option, or a value given to one that takes none). Parse with
// opterr = 0 and an option string starting with ':'.
[[noreturn]] void ThrowGetoptError(const option* table, int c, char** argv);

}  // namespace cli
