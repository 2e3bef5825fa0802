// A keyword file's text as the system's INI parser (libinih) reads it:
// "name = value" lines (or "name: value"), comments from a ';' or '#' at
// the start of a line or a ';' after a blank, "[section]" lines, a line
// that starts with a blank continuing the value above it.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace qova::rt {

namespace platform {

// The longest line read whole; the rest of a longer line is not read.
inline constexpr std::size_t kKeywordLineLimit = 198;

struct KeywordEntry {
  int line = 0;         // from 1
  std::string section;  // "" before any [section] line
  std::string name, value;
};

struct KeywordTextProblems {
  std::vector<int> tooLong;  // lines longer than kKeywordLineLimit, in order
  int firstUnreadable = 0;   // the first line that is none of the forms above, 0 when none
};

// Calls each for every entry of text, in order, and says which lines it
// could not read.
KeywordTextProblems ReadKeywordText(std::string_view text, const std::function<void(const KeywordEntry&)>& each);

}  // namespace platform

}  // namespace qova::rt
