// What the door learns about the caller's terminal on a line whose mapping
// has the `auto` option (DOOR_COM1=fd:3,telnet,auto): whether it shows
// UTF-8 or CP437, the terminal type its client names, its window size.
// LineDriver::FossilFindTerminal finds it out once, before the door's first byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace qova::rt {

namespace platform {

// The caller's emulation as the caller's record names it.
enum class CallerEmulation : uint8_t { kPlain, kAnsi, kAvatar };

// What the board's file said of the caller's terminal. An `auto` line
// asks only the rest: no code page question when the code page is said, no
// window question when the window is.
struct TerminalSaid {
  enum class CodePage : uint8_t { kNotSaid, kCp437, kUtf8 };
  CodePage codePage = CodePage::kNotSaid;
  bool window = false;
  bool operator==(const TerminalSaid&) const = default;
};

struct CallerTerminal {
  // What decided the code page.
  enum class Found : uint8_t {
    kNotAsked,      // the line has no `auto` option: nothing asked, nothing changed
    kTerminalType,  // the terminal type the client named
    kCursorReport,  // how far one UTF-8 character moved the caller's cursor
    kAvatar,        // an AVATAR caller: CP437, for AVATAR needs the raw bytes
    kNoAnswer,      // nothing usable came back: CP437, the BBS default
    kBoardSaid,     // the board's file named the code page: not asked again
  };

  // The longest terminal type kept (the telnet limit for a type name).
  static constexpr std::size_t kMaxType = 40;
  // Window sizes outside 1..kMaxSide count as not told.
  static constexpr uint16_t kMaxSide = 999;

  Found found = Found::kNotAsked;
  bool utf8 = false;               // the line now sends and reads UTF-8
  std::string type;                // upper case, printable ASCII, at most kMaxType; "" when none
  uint16_t columns = 0, rows = 0;  // the window size the client told; 0 when not told
};

}  // namespace platform

}  // namespace qova::rt
