// The bounded readers of a caller's answers about its terminal.
#include "platform/linux/terminal_answers.h"

#include <cstring>

#include "platform/terminal_facts.h"

namespace qova::rt {

namespace platform {

namespace {

constexpr uint8_t kEsc = 27;
constexpr uint8_t kTelnetIs = 0;
constexpr std::size_t kMaxReportDigits = 3;

// A type shorter than prefix is no match and no error: substr cuts at the end of s, and the
// comparison then fails.
bool StartsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// Reads 1 to kMaxReportDigits digits at bytes[*at]; false when there are none or more.
bool ReadNumber(std::string_view bytes, std::size_t* at, int* value) {
  std::size_t digits = 0;
  int v = 0;
  while (*at < bytes.size() && bytes[*at] >= '0' && bytes[*at] <= '9') {
    // The limit is on digits, not on the value: "0080" fails at its fourth digit. It also keeps v
    // at 999 or less, so the int cannot overflow.
    if (++digits > kMaxReportDigits) return false;
    v = v * 10 + (bytes[*at] - '0');
    ++*at;
  }
  *value = v;
  return digits > 0;
}

// The report that starts at bytes[start] (an ESC), and its length.
std::optional<CursorReport> ReportAt(std::string_view bytes, std::size_t start, std::size_t* length) {
  std::size_t at = start + 1;
  // A report cut short fails one of the size checks here, so a caller that is still collecting
  // bytes can search again once more have come.
  if (at >= bytes.size() || bytes[at] != '[') return std::nullopt;
  ++at;
  CursorReport r;
  if (!ReadNumber(bytes, &at, &r.row) || at >= bytes.size() || bytes[at] != ';') return std::nullopt;
  ++at;
  if (!ReadNumber(bytes, &at, &r.column) || at >= bytes.size() || bytes[at] != 'R') return std::nullopt;
  if (r.row < 1 || r.column < 1) return std::nullopt;
  *length = at + 1 - start;
  return r;
}

// The first report in bytes, with where it starts and how long it is.
std::optional<CursorReport> FirstReport(std::string_view bytes, std::size_t* start, std::size_t* length) {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (static_cast<uint8_t>(bytes[i]) != kEsc) continue;
    // A failed ESC costs only itself, and the search goes on at the next byte: ESC [ 5 ESC [ 1 ; 2
    // R still gives row 1, column 2.
    if (auto r = ReportAt(bytes, i, length)) {
      *start = i;
      return r;
    }
  }
  return std::nullopt;
}

}  // namespace

void NoteTerminalType(TelnetTerminalAnswers& answers, std::string_view body) {
  if (answers.typeSettled) return;
  // Set before the body is looked at, so a malformed answer ends the probe's wait too.
  answers.typeSettled = true;
  if (body.empty() || static_cast<uint8_t>(body[0]) != kTelnetIs) return;
  std::string type;
  for (char c : body.substr(1)) {
    if (type.size() == CallerTerminal::kMaxType) break;
    if (c < 0x21 || c > 0x7E) continue;  // controls, spaces and 8-bit bytes are no part of a name
    // The Names functions below compare with upper-case names and fold nothing themselves, so
    // "xterm" must become "XTERM" here.
    type += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  }
  answers.type = type;
}

void NoteWindowSize(TelnetTerminalAnswers& answers, std::string_view body) {
  answers.sizeSettled = true;
  if (body.size() != 4) return;
  auto side = [&](std::size_t at) {
    // The inner casts keep a signed char from spreading its sign: bytes 0x00 0x84 give 132, where
    // a negative low byte would fill the high one with ones.
    return static_cast<uint16_t>(static_cast<uint8_t>(body[at]) << 8 | static_cast<uint8_t>(body[at + 1]));
  };
  const uint16_t columns = side(0), rows = side(2);
  auto usable = [](uint16_t n) { return n >= 1 && n <= CallerTerminal::kMaxSide; };
  // Both sides are checked before either is stored, so columns and rows change only as a pair.
  if (!usable(columns) || !usable(rows)) return;
  answers.columns = columns;
  answers.rows = rows;
}

std::optional<CursorReport> FindCursorReport(std::string_view bytes) {
  std::size_t start = 0, length = 0;
  return FirstReport(bytes, &start, &length);
}

std::size_t RemoveCursorReport(uint8_t* bytes, std::size_t n) {
  std::size_t start = 0, length = 0;
  if (!FirstReport(std::string_view(reinterpret_cast<const char*>(bytes), n), &start, &length)) return n;
  // The ranges may overlap, hence memmove. With one byte before a six-byte report and one after
  // it, n is 8, one byte moves and 2 is returned.
  std::memmove(bytes + start, bytes + start + length, n - start - length);
  return n - length;
}

bool NamesCp437Terminal(std::string_view type) {
  return type == "ANSI" || type == "ANSI-BBS" || type == "PCANSI" || type == "PC-ANSI" ||
         StartsWith(type, "SYNCTERM") || StartsWith(type, "NETRUNNER");
}

bool NamesUnixTerminal(std::string_view type) {
  return StartsWith(type, "XTERM") || StartsWith(type, "SCREEN") || StartsWith(type, "TMUX") ||
         StartsWith(type, "VT") || type == "LINUX" || StartsWith(type, "RXVT");
}

}  // namespace platform

}  // namespace qova::rt
