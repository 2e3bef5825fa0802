// Reading what a caller's terminal answers when the door asks about it,
// every byte of it taken as hostile: a terminal type (telnet TTYPE IS), a
// window size (telnet NAWS), a cursor position report (ESC [ row ; col R).
// Each reader is bounded and takes a malformed answer for no answer. The
// rules that turn a terminal type into a code page live here too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qova::rt {

namespace platform {

// What the caller's telnet client has said about its terminal so far.
struct TelnetTerminalAnswers {
  bool typeSettled = false;  // the type came (or was malformed), or the client will not tell it
  std::string type;          // upper case, printable, cut to CallerTerminal::kMaxType; "" when none
  bool sizeSettled = false;  // the size came (or was malformed), or the client will not tell it
  uint16_t columns = 0, rows = 0;  // 0 when not told or out of range
};

// The body of a TTYPE subnegotiation (after the option byte): IS (0), then
// the name. Only the first answer counts; a body that is no IS or whose
// name has nothing printable settles the type as unknown.
void NoteTerminalType(TelnetTerminalAnswers& answers, std::string_view body);
// The body of a NAWS subnegotiation: exactly four bytes, width and height
// big-endian, each 1..CallerTerminal::kMaxSide. A later answer (the window
// was resized) replaces an earlier one; a malformed one changes nothing.
void NoteWindowSize(TelnetTerminalAnswers& answers, std::string_view body);

struct CursorReport {
  int row = 0, column = 0;
};
// The first well-formed cursor position report in bytes: ESC [ then 1 to
// 3 digits, ";", 1 to 3 digits and "R", both numbers 1 or more.
std::optional<CursorReport> FindCursorReport(std::string_view bytes);
// Removes the first well-formed report found wholly inside bytes[0, n),
// moving what follows it down; returns the new length (n when none).
std::size_t RemoveCursorReport(uint8_t* bytes, std::size_t n);

// A type that names a terminal of the BBS world, which shows CP437
// ("ANSI", "ANSI-BBS", "PCANSI", "SYNCTERM...", "NETRUNNER...").
bool NamesCp437Terminal(std::string_view type);
// A type that names a Unix terminal, which shows UTF-8 ("XTERM...",
// "SCREEN...", "TMUX...", "VT...", "LINUX", "RXVT...").
bool NamesUnixTerminal(std::string_view type);

}  // namespace platform

}  // namespace qova::rt
