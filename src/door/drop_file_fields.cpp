// Lines, texts, numbers and dates of a text drop file, and the message
// that says what is wrong with one.
#include "door/drop_file_fields.h"

#include <algorithm>

#include "platform/cp437.h"
#include "platform/utf8_decoder.h"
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
  std::size_t i = 0;
  // A byte-order mark an editor put before the first line is no part of it.
  if (n >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) i = 3;
  const std::size_t end = std::find(bytes + i, bytes + n, 0x1A) - bytes;
  // Lines end at LF, the CRs before it dropped (a CR CR LF is one line
  // end, as a program writing CR LF in a DOS text mode makes it); a file
  // without a single LF ends its lines at CR.
  const uint8_t lineEnd = std::find(bytes + i, bytes + end, '\n') != bytes + end ? '\n' : '\r';
  PString line;
  bool open = false;  // a line has begun (and not ended)
  for (; i < end; ++i) {
    if (bytes[i] == lineEnd) {
      while (!line.empty() && line.back() == '\r') line.resize(line.size() - 1);
      lines.push_back(line);
      line.clear();
      open = false;
      continue;
    }
    line.push_back(bytes[i]);  // a line past 255 bytes keeps its first 255
    open = true;
  }
  if (open) {
    while (!line.empty() && line.back() == '\r') line.resize(line.size() - 1);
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
  // Trimmed again because dropping a control character can leave a space at either end. Bytes from
  // 128 up are kept.
  return Trim(text);
}

PString DropFileFields::Utf8Text(int line) const {
  const PString text = Text(line);
  PString cp437;
  platform::Utf8Decoder decoder;
  for (std::size_t i = 0; i < text.size(); ++i) {
    switch (decoder.Feed(text[i])) {
      case platform::Utf8Decoder::Step::kCharacter: {
        const char32_t u = decoder.Character();
        const int b = u < 0x80 ? static_cast<int>(u) : platform::UnicodeToCp437(u);
        // CP437 shows pictures (the smiley, the pilcrow, the house) on the
        // bytes of control characters: those count as characters it has not.
        const bool control = b < 32 || b == 127;
        cp437.push_back(control ? uint8_t{'?'} : static_cast<uint8_t>(b));
        break;
      }
      case platform::Utf8Decoder::Step::kBroken: --i; break;
      case platform::Utf8Decoder::Step::kNeedMore:
      case platform::Utf8Decoder::Step::kInvalid: break;
    }
  }
  return Trim(cp437);
}

// Works on the trimmed line and writes the value only on success; on failure the caller's variable
// keeps what it had.
bool DropFileFields::Number(int line, const char* field, int64_t min, int64_t max, const char* expected,
                            int64_t* value, DropFileProblem* problem) const {
  const PString text = Raw(line);
  if (text.empty()) {
    // An empty line stands for 0, so it passes only where 0 lies within min to max.
    if (0 < min || 0 > max) return DropFileLineProblem(*this, line, field, expected, problem);
    *value = 0;
    return true;
  }
  std::size_t i = 0;
  const bool negative = text[0] == '-';
  if (negative) ++i;
  // A lone "-" has no digits and is refused.
  if (i >= text.size()) return DropFileLineProblem(*this, line, field, expected, problem);
  int64_t v = 0;
  for (; i < text.size(); ++i) {
    if (!IsDigit(text[i])) return DropFileLineProblem(*this, line, field, expected, problem);
    // Checked after each digit: "100000000" is refused at its ninth digit, while leading zeros do
    // no harm. A max above 99999999 would therefore never be reached.
    v = v * 10 + (text[i] - '0');
    // Far past any range a drop file's number has: no overflow on the way.
    if (v > 99999999) return DropFileLineProblem(*this, line, field, expected, problem);
  }
  if (negative) v = -v;
  if (v < min || v > max) return DropFileLineProblem(*this, line, field, expected, problem);
  *value = v;
  return true;
}

bool DropFileFields::NeededNumber(int line, const char* field, int64_t min, int64_t max, const char* expected,
                                  int64_t* value, DropFileProblem* problem) const {
  if (Raw(line).empty()) return DropFileLineProblem(*this, line, field, expected, problem);
  return Number(line, field, min, max, expected, value, problem);
}

int DropFileFields::WordOf(int line, std::initializer_list<const char*> words) const {
  const PString text = UpperCase(Raw(line));
  int index = 0;
  for (const char* word : words) {
    if (text == UpperCase(PString(word))) return index;
    ++index;
  }
  return -1;
}

bool DropFileFields::Word(int line, const char* field, std::initializer_list<const char*> words,
                          const char* expected, int* index, DropFileProblem* problem) const {
  *index = WordOf(line, words);
  return *index >= 0 || DropFileLineProblem(*this, line, field, expected, problem);
}

PString DropFileFields::Date(int line) const {
  const PString d = Raw(line);
  // The length is settled first, so the fixed positions read below all exist.
  if (d.size() != 8 && d.size() != 10) return {};
  if ((d[2] != '-' && d[2] != '/') || d[5] != d[2]) return {};
  const int month = TwoDigits(d, 0), day = TwoDigits(d, 3);
  // The year is the last two digits in both forms: "12/31/1999" gives "12-31-99".
  const int year = TwoDigits(d, d.size() - 2);
  // The century digits are dropped from the result, but must still be digits.
  if (d.size() == 10 && TwoDigits(d, 6) < 0) return {};
  if (month < 1 || month > 12 || day < 1 || day > 31 || year < 0) return {};
  return d.substr(0, 2) + "-" + d.substr(3, 2) + "-" + d.substr(d.size() - 2, 2);
}

PString CallerName(const DropFileFields& fields, int nameLine, int handleLine) {
  const PString name = fields.Text(nameLine);
  return name.empty() ? fields.Text(handleLine) : name;
}

int ComPortOf(const PString& text, int highest) {
  PString t = UpperCase(text);
  if (t.size() == 5 && t[4] == ':') t.resize(4);
  if (t.size() != 4 || t.substr(0, 3) != PString("COM") || t[3] < '0' || t[3] > '0' + highest) return -1;
  return t[3] - '0';
}

// Returns false so that a reader can fill in the problem and fail in one return statement. The
// quoted text comes from Text, so no control characters reach the message.
bool DropFileLineProblem(const DropFileFields& fields, int line, const char* field, const char* expected,
                         DropFileProblem* problem) {
  problem->line = line;
  problem->field = field;
  problem->expected = expected;
  problem->found = fields.Text(line).substr(0, kQuotedBytes);
  return false;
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
