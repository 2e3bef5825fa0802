// BBSDEV.DRP, of which the door reads
//   1 format version (1.x)   2 connection (socket, stdio, local, serial)
//   3 the socket's or serial line's descriptor   4 the caller's name
//   6-7 window columns and rows   8 ANSI   9 RIP   11 log-off time (RFC 3339)
//   12 code page (IBM437, UTF-8)   14 board software   15 board name
//   17 security level   18 node
// Lines 5, 10, 13, 16 and 19, and any a later minor version adds, are read past.
#include "door/bbsdev_drp.h"

#include <chrono>

#include "door/drop_file_fields.h"
#include "door/drop_file_record.h"

namespace qova::rt {

namespace {

// Line numbers counted from 1. A name without a value follows the one before it, so kRows is 7,
// kAnsi 8, kRip 9, kCoding 12, kBoardName 15 and kNode 18; the explicit values jump over the lines
// that are not read.
enum Line {
  kVersion = 1, kConnection, kParameter, kName, kColumns = 6, kRows, kAnsi, kRip, kLogOff = 11, kCoding,
  kSoftware = 14, kBoardName, kSecurity = 17, kNode,
};

enum Connection { kSocket, kStdio, kLocal, kSerial };

// "1" or "1.<digits>": the only major version this reader knows.
bool VersionOne(const PString& v) {
  if (v.empty() || v[0] != '1') return false;
  if (v.size() == 1) return true;
  // "1." is refused, as is "10": after the 1 there must be a point and at least one digit.
  if (v[1] != '.' || v.size() == 2) return false;
  for (std::size_t i = 2; i < v.size(); ++i)
    if (v[i] < '0' || v[i] > '9') return false;
  return true;
}

// n digits at s[*at] as a number, moving *at past them; -1 when they are not digits.
int Digits(const PString& s, std::size_t* at, std::size_t n) {
  // Tested before the loop so that no byte past the end is read. On failure *at stays where it
  // was.
  if (*at + n > s.size()) return -1;
  int v = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const uint8_t c = s[*at + i];
    if (c < '0' || c > '9') return -1;
    v = v * 10 + (c - '0');
  }
  *at += n;
  return v;
}

// Steps past c if it comes next and otherwise leaves *at alone, so a caller can use it both for a
// required character and to try an optional one.
bool Separator(const PString& s, std::size_t* at, uint8_t c) {
  if (*at >= s.size() || s[*at] != c) return false;
  ++*at;
  return true;
}

}  // namespace

// Walks the text once from left to right with one cursor, each step checking its own part.
// *utcSeconds is written only when the whole text is valid.
bool ParseRfc3339(const PString& text, int64_t* utcSeconds) {
  std::size_t at = 0;
  const int year = Digits(text, &at, 4);
  if (year < 0 || !Separator(text, &at, '-')) return false;
  const int month = Digits(text, &at, 2);
  if (month < 1 || month > 12 || !Separator(text, &at, '-')) return false;
  const int day = Digits(text, &at, 2);
  // Only the lower bound of the day is tested here; the upper one depends on month and year and
  // waits for date.ok().
  if (day < 1 || at >= text.size() || (text[at] != 'T' && text[at] != 't' && text[at] != ' ')) return false;
  ++at;
  const int hour = Digits(text, &at, 2);
  if (hour < 0 || hour > 23 || !Separator(text, &at, ':')) return false;
  const int minute = Digits(text, &at, 2);
  if (minute < 0 || minute > 59 || !Separator(text, &at, ':')) return false;
  const int second = Digits(text, &at, 2);
  if (second < 0 || second > 60) return false;  // 60: a leap second
  if (Separator(text, &at, '.')) {
    // The fraction's digits are passed over and do not count in the result, but a point with no
    // digit after it is an error.
    const std::size_t from = at;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
    if (at == from) return false;
  }
  // Stays 0 for Z or z, whose branch below is empty because Separator has already moved past the
  // letter.
  int offsetMinutes = 0;
  if (Separator(text, &at, 'Z') || Separator(text, &at, 'z')) {
  } else if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
    // Reads the sign and steps past it at once, so that Digits starts at the hours.
    const int sign = text[at++] == '-' ? -1 : 1;
    const int hours = Digits(text, &at, 2);
    if (hours < 0 || hours > 23 || !Separator(text, &at, ':')) return false;
    const int minutes = Digits(text, &at, 2);
    if (minutes < 0 || minutes > 59) return false;
    offsetMinutes = sign * (hours * 60 + minutes);
  } else {
    return false;
  }
  // Anything left after the zone makes the text invalid, even a trailing space.
  if (at != text.size()) return false;
  const std::chrono::year_month_day date{std::chrono::year(year), std::chrono::month(static_cast<unsigned>(month)),
                                         std::chrono::day(static_cast<unsigned>(day))};
  // Catches days the month does not have, such as 30 February.
  if (!date.ok()) return false;
  // Days since 1970-01-01. The zone's offset is then taken off, since local time east of UTC is
  // ahead of it: 20:00:00+02:00 is 18:00:00 UTC, and 20:00:00-05:30 is 01:30:00 UTC the next day.
  const int64_t days = std::chrono::sys_days(date).time_since_epoch().count();
  *utcSeconds = days * 86400 + hour * 3600 + minute * 60 + second - offsetMinutes * 60;
  return true;
}

// Checks the lines one after another and stops at the first that is wrong, reporting it through
// problem. *call is assigned only after every check has passed, so a failed read leaves it as it
// was.
bool ReadBbsDevDrp(const std::vector<PString>& lines, int64_t nowUtc, DropFileCall* call, DropFileProblem* problem) {
  const DropFileFields f(lines);
  if (!VersionOne(f.Raw(kVersion)))
    return DropFileLineProblem(f, kVersion, "format version", "version 1 (1.0, 1.1, ...)", problem);
  int connection = 0, ansi = 0, coding = 0;
  if (!f.Word(kConnection, "connection type", {"socket", "stdio", "local", "serial"},
              "socket, stdio, local or serial", &connection, problem))
    return false;
  const bool descriptor = connection == kSocket || connection == kSerial;
  int64_t handle = 0, columns = 0, rows = 0, security = 0, node = 0;
  if (descriptor && !f.NeededNumber(kParameter, "connection parameter", 0, 99999999,
                                    "the descriptor of the caller's line", &handle, problem))
    return false;
  // A local session may leave the name empty.
  if (connection != kLocal && f.Utf8Text(kName).empty())
    return DropFileLineProblem(f, kName, "caller's name", "the caller's name", problem);
  const char* kSide = "a number from 1 to 999";
  if (!f.NeededNumber(kColumns, "screen width", 1, kMostWindowSide, kSide, &columns, problem) ||
      !f.NeededNumber(kRows, "screen height", 1, kMostWindowSide, kSide, &rows, problem) ||
      !f.Word(kAnsi, "ANSI", {"N", "Y"}, "Y or N", &ansi, problem))
    return false;
  int64_t minutes = kUsualMinutes;
  if (!f.Raw(kLogOff).empty()) {
    int64_t end = 0;
    if (!ParseRfc3339(f.Raw(kLogOff), &end))
      return DropFileLineProblem(f, kLogOff, "log-off time",
                                 "a time such as 2026-08-29T20:00:00Z (or nothing for none)", problem);
    // Whole minutes left, a part of one counted; a time gone by leaves one.
    minutes = end <= nowUtc ? 1 : (end - nowUtc + 59) / 60;
  }
  // IANA's names of the two code pages, and their aliases.
  if (!f.Word(kCoding, "encoding", {"", "IBM437", "CP437", "437", "csPC8CodePage437", "UTF-8", "csUTF8"},
              "IBM437 or UTF-8 (or nothing)", &coding, problem) ||
      !f.NeededNumber(kSecurity, "security level", 0, 65535, "a level from 0 to 65535", &security, problem) ||
      !f.Number(kNode, "node number", 0, 255, "a node from 1 to 255", &node, problem))
    return false;

  DropFileCall c;
  c.kind = DropFileKind::kBbsDevDrp;
  c.line = connection == kSocket ? CallerLine::kTelnet
           : connection == kStdio ? CallerLine::kStdio
           : connection == kSerial ? CallerLine::kSerial
                                   : CallerLine::kLocal;
  c.handle = static_cast<int32_t>(handle);
  c.comPort = connection == kLocal ? 0 : 1;
  // Node 0 becomes 1; the range check above keeps the value within a byte.
  c.node = node == 0 ? 1 : static_cast<uint8_t>(node);
  c.bbsName = f.Utf8Text(kSoftware).empty() ? f.Utf8Text(kBoardName) : f.Utf8Text(kSoftware);
  // Goes by position in the word list above: 0 is the empty entry, 1 to 4 are the names of code
  // page 437, 5 and 6 those of UTF-8. A name added to that list must keep these groups, or the 5
  // here must change.
  c.coding = coding == 0 ? LineCoding::kNotSaid : coding >= 5 ? LineCoding::kUtf8 : LineCoding::kCp437;

  c.caller = NewDropFileRecord();
  c.caller.Set(exitinfo::userName, f.Utf8Text(kName));
  c.caller.Set(exitinfo::handle, f.Utf8Text(kName));
  c.caller.Set(exitinfo::security, static_cast<uint16_t>(security));
  SetTimeLeft(&c.caller, minutes);
  // RIP terminals understand ANSI; the door draws no RIP.
  const bool rip = f.WordOf(kRip, {"Y"}) == 0;
  SetEmulation(&c.caller, ansi == 1 || rip ? Emulation::kAnsi : Emulation::kPlain);
  SetWindow(&c, columns, rows);
  *call = c;
  return true;
}

}  // namespace qova::rt
