// Numbers on a tool's command line: a whole decimal number in a range, and
// the message that names the option and the value when it is not one.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace cli {

// A command line the tool cannot run with; what() is the one line to show.
class OptionError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The number text spells when it is a whole decimal number from min to max
// (no sign but a leading "-", no spaces, nothing after it); else nothing.
std::optional<long> ParseNumber(std::string_view text, long min, long max);

// The value of a numeric option, or an OptionError such as
// "--port: 70000 is not a port number 1-65535" (what: "a port number").
long NumberOption(std::string_view option, std::string_view value, std::string_view what, long min, long max);

}  // namespace cli
