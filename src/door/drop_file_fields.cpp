// Lines, texts, numbers and dates of a text drop file, and the message
// that says what is wrong with one.
#include "door/drop_file_fields.h"

#include "util/text_utils.h"

namespace qova::rt {

namespace {

// How much of a bad line a message quotes.
constexpr std::size_t kQuotedBytes = 24;

bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }

// Two digits at s[i], s[i+1] as a number; -1 when they are not digits.
int TwoDigits(const PString& s, std::size_t i) {
  if (!IsDigit(s[i]) || !IsDigit(s[i + 1])) return -1;
  return (s[i] - '0') * 10 + (s[i + 1] - '0');
}

}  // namespace

std::vector<PString> SplitDropFileLines(const uint8_t* bytes, std::size_t n) {
  std::vector<PString> lines;
  PString line;
  bool open = false;  // a line has begun (and not ended)
  for (std::size_t i = 0; i < n && bytes[i] != 0x1A; ++i) {
    if (bytes[i] == '\n') {
      if (line.back() == '\r') line.resize(line.size() - 1);
      lines.push_back(line);
      line.clear();
      open = false;
      continue;
    }
    line.push_back(bytes[i]);  // a line past 255 bytes keeps its first 255
    open = true;
  }
  if (open) {
    if (line.back() == '\r') line.resize(line.size() - 1);
    lines.push_back(line);
  }
  return lines;
}

PString DropFileFields::Raw(int line) const {
  if (line < 1 || static_cast<std::size_t>(line) > lines_.size()) return {};
  return Trim(lines_[static_cast<std::size_t>(line - 1)]);
}

PString DropFileFields::Text(int line) const {
  PString raw = Raw(line), text;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] >= 32 && raw[i] != 127) text.push_back(raw[i]);
  }
  return Trim(text);
}

bool DropFileFields::Number(int line, const char* field, int64_t min, int64_t max, const char* expected,
                            int64_t* value, DropFileProblem* problem) const {
  const PString text = Raw(line);
  if (text.empty()) {
    if (0 < min || 0 > max) return DropFileLineProblem(*this, line, field, expected, problem);
    *value = 0;
    return true;
  }
  std::size_t i = 0;
  const bool negative = text[0] == '-';
  if (negative) ++i;
  if (i >= text.size()) return DropFileLineProblem(*this, line, field, expected, problem);
  int64_t v = 0;
  for (; i < text.size(); ++i) {
    if (!IsDigit(text[i])) return DropFileLineProblem(*this, line, field, expected, problem);
    v = v * 10 + (text[i] - '0');
    // Far past any range a drop file's number has: no overflow on the way.
    if (v > 99999999) return DropFileLineProblem(*this, line, field, expected, problem);
  }
  if (negative) v = -v;
  if (v < min || v > max) return DropFileLineProblem(*this, line, field, expected, problem);
  *value = v;
  return true;
}

PString DropFileFields::Date(int line) const {
  const PString d = Raw(line);
  if (d.size() != 8 && d.size() != 10) return {};
  if ((d[2] != '-' && d[2] != '/') || d[5] != d[2]) return {};
  const int month = TwoDigits(d, 0), day = TwoDigits(d, 3);
  const int year = TwoDigits(d, d.size() - 2);
  if (d.size() == 10 && TwoDigits(d, 6) < 0) return {};
  if (month < 1 || month > 12 || day < 1 || day > 31 || year < 0) return {};
  return d.substr(0, 2) + "-" + d.substr(3, 2) + "-" + d.substr(d.size() - 2, 2);
}

PString CallerName(const DropFileFields& fields, int nameLine, int handleLine) {
  const PString name = fields.Text(nameLine);
  return name.empty() ? fields.Text(handleLine) : name;
}

bool DropFileLineProblem(const DropFileFields& fields, int line, const char* field, const char* expected,
                         DropFileProblem* problem) {
  problem->line = line;
  problem->field = field;
  problem->expected = expected;
  problem->found = fields.Text(line).substr(0, kQuotedBytes);
  return false;
}

PString DropFileName(DropFileKind kind) {
  switch (kind) {
    case DropFileKind::kDoor32Sys: return "DOOR32.SYS";
    case DropFileKind::kDoorSys: return "DOOR.SYS";
    case DropFileKind::kNone: break;
  }
  return "drop file";
}

PString DescribeDropFileProblem(const PString& path, const DropFileProblem& problem) {
  PString text = path;
  if (problem.line > 0) text = text + ", line " + IntToStr(problem.line) + " (" + problem.field + ")";
  text = text + ": expected " + problem.expected;
  if (problem.line > 0) {
    text = text + (problem.found.empty() ? PString(", found nothing") : ", found \"" + problem.found + "\"");
  }
  if (!problem.note.empty()) text = text + " (" + problem.note + ")";
  return text;
}

}  // namespace qova::rt
