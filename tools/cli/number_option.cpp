/*
 * Turns a command-line word into a number within a range, or into an OptionError that names the
 * option, value and range.
 */
#include "cli/number_option.h"

#include <charconv>

namespace cli {

std::optional<long> ParseNumber(std::string_view text, long min, long max) {
  long n = 0;
  const char* end = text.data() + text.size();
  auto [stop, error] = std::from_chars(text.data(), end, n);
  // "80x" stops short of end and is refused; a number too big for long sets error.
  if (text.empty() || error != std::errc() || stop != end || n < min || n > max) return std::nullopt;
  return n;
}

long NumberOption(std::string_view option, std::string_view value, std::string_view what, long min, long max) {
  if (std::optional<long> n = ParseNumber(value, min, max)) return *n;
  std::string message(option);
  message += ": ";
  message += value.empty() ? std::string_view("an empty value") : value;
  message += " is not ";
  message += what;
  message += " " + std::to_string(min) + "-" + std::to_string(max);
  throw OptionError(message);
}

}  // namespace cli
