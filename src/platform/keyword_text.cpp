// Keyword text through libinih, fed a line at a time from memory so the
// line each entry stands on is known and no line passes the parser's buffer.
#include "platform/keyword_text.h"

#include <ini.h>

#include <cstring>

namespace qova::rt {

namespace platform {

namespace {

// The parser's buffer holds a line, its end and the string's end.
static_assert(INI_MAX_LINE - 2 == kKeywordLineLimit);

struct Reading {
  std::string_view text;
  std::size_t at = 0;
  int line = 0;  // the line handed to the parser last
  const std::function<void(const KeywordEntry&)>* each;
  KeywordTextProblems problems;
};

// The parser's reader: the next line into buffer (of size) with its end,
// cut to what fits; the rest of a longer line is skipped, so the parser's
// count of lines stays the file's.
char* NextLine(char* buffer, int size, void* stream) {
  auto& r = *static_cast<Reading*>(stream);
  if (r.at >= r.text.size() || size < 2) return nullptr;
  std::size_t end = r.text.find('\n', r.at);
  if (end == std::string_view::npos) end = r.text.size();
  const std::string_view line = r.text.substr(r.at, end - r.at);
  r.at = end + 1;
  ++r.line;
  const std::size_t room = static_cast<std::size_t>(size) - 2;
  const std::size_t kept = std::min(line.size(), std::min(room, kKeywordLineLimit));
  if (line.size() > kept) r.problems.tooLong.push_back(r.line);
  std::memcpy(buffer, line.data(), kept);
  buffer[kept] = '\n';
  buffer[kept + 1] = '\0';
  return buffer;
}

int OnEntry(void* user, const char* section, const char* name, const char* value) {
  auto& r = *static_cast<Reading*>(user);
  (*r.each)(KeywordEntry{r.line, section, name, value});
  return 1;
}

}  // namespace

KeywordTextProblems ReadKeywordText(std::string_view text, const std::function<void(const KeywordEntry&)>& each) {
  Reading reading{text, 0, 0, &each, {}};
  const int first = ini_parse_stream(&NextLine, &reading, &OnEntry, &reading);
  if (first > 0) reading.problems.firstUnreadable = first;
  return reading.problems;
}

}  // namespace platform

}  // namespace qova::rt
