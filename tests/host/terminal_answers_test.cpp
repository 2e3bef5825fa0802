// Reading a caller's answers about its terminal: the terminal type, the
// window size and the cursor report, each from hostile bytes, and the rules
// that turn a type into a code page.
#include "platform/linux/terminal_answers.h"

#include <gtest/gtest.h>

#include <string>

using namespace qova::rt;

using platform::TelnetTerminalAnswers;

namespace {

// Built by count because a plain "\0" literal would convert to an empty string, the conversion
// stopping at the first NUL. Put in front of a name, it makes the body of an IS answer; the SEND
// case below starts with byte 1 instead and must give no type.
const std::string kIs(1, '\0');

TEST(TerminalAnswers, TheTypeIsKeptPrintableUpperCaseAndCut) {
  struct Case {
    const char* what;
    std::string body;
    std::string type;
  };
  // In the third row ESC, the space, DEL and both bytes of the UTF-8 letter go, but "[2J" is
  // printable and stays, hence VT[2J100.
  const Case cases[] = {
      {"an ordinary name", kIs + "xterm-256color", "XTERM-256COLOR"},
      {"already upper case", kIs + "ANSI-BBS", "ANSI-BBS"},
      {"controls, spaces and 8-bit bytes dropped", kIs + "vt\x1b[2J 100\x7f\xC3\xA9", "VT[2J100"},
      {"cut to forty", kIs + std::string(300, 'a'), std::string(40, 'A')},
      {"SEND instead of IS", "\x01xterm", ""},
      {"an empty body", "", ""},
      {"nothing printable", kIs + "\x01\x02 ", ""},
  };
  for (const Case& c : cases) {
    // A fresh object for each case, since the first answer settles the type and would mask the
    // later ones.
    TelnetTerminalAnswers a;
    platform::NoteTerminalType(a, c.body);
    // Settled is expected even where the type stays empty: a refused answer is still an answer.
    EXPECT_TRUE(a.typeSettled) << c.what;
    EXPECT_EQ(a.type, c.type) << c.what;
  }
  // Only the first answer counts (a client cycles through its names).
  TelnetTerminalAnswers a;
  platform::NoteTerminalType(a, kIs + "xterm-256color");
  platform::NoteTerminalType(a, kIs + "xterm");
  EXPECT_EQ(a.type, "XTERM-256COLOR");
}

TEST(TerminalAnswers, TheWindowSizeIsRangeChecked) {
  struct Case {
    const char* what;
    std::string body;
    uint16_t columns, rows;
  };
  // Columns come first, then rows, each as two bytes with the high one first: 03 E7 is 999, the
  // largest accepted, and 03 E8 is 1000, one too many. The explicit lengths keep the zero bytes,
  // at which a plain literal would be cut short. One bad dimension refuses both, so 80 x 0 leaves
  // 0 x 0.
  const Case cases[] = {
      {"100 x 30", std::string("\x00\x64\x00\x1E", 4), 100, 30},
      {"the largest", std::string("\x03\xE7\x03\xE7", 4), 999, 999},
      {"1 x 1", std::string("\x00\x01\x00\x01", 4), 1, 1},
      {"too wide", std::string("\x03\xE8\x00\x19", 4), 0, 0},
      {"zero rows (unknown)", std::string("\x00\x50\x00\x00", 4), 0, 0},
      {"65535 x 65535", std::string("\xFF\xFF\xFF\xFF", 4), 0, 0},
      {"too short", std::string("\x00\x50\x00", 3), 0, 0},
      {"too long", std::string("\x00\x50\x00\x19\x00", 5), 0, 0},
  };
  for (const Case& c : cases) {
    TelnetTerminalAnswers a;
    platform::NoteWindowSize(a, c.body);
    EXPECT_TRUE(a.sizeSettled) << c.what;
    EXPECT_EQ(a.columns, c.columns) << c.what;
    EXPECT_EQ(a.rows, c.rows) << c.what;
  }
  // A resize replaces the size; a malformed answer after it changes nothing.
  TelnetTerminalAnswers a;
  platform::NoteWindowSize(a, std::string("\x00\x50\x00\x19", 4));
  platform::NoteWindowSize(a, std::string("\x00\x84\x00\x2B", 4));
  // Zeros are refused, so 132 x 43 (00 84, 00 2B) from the call before must survive.
  platform::NoteWindowSize(a, std::string("\x00\x00\x00\x00", 4));
  EXPECT_EQ(a.columns, 132);
  EXPECT_EQ(a.rows, 43);
}

TEST(TerminalAnswers, OnlyAWellFormedCursorReportCounts) {
  struct Case {
    const char* what;
    std::string bytes;
    int row, column;  // 0: no report
  };
  // In the last row the second ESC breaks off the first report and must itself begin a new match,
  // or 3;4 would be lost.
  const Case cases[] = {
      {"a report", "\x1b[1;2R", 1, 2},
      {"after other bytes", "ab\x1b[A\x1b[12;80R", 12, 80},
      {"the first of two", "\x1b[1;4R\x1b[1;2R", 1, 4},
      {"three digits each", "\x1b[999;999R", 999, 999},
      {"four digits", "\x1b[1;1000R", 0, 0},
      {"a zero", "\x1b[0;2R", 0, 0},
      {"no column", "\x1b[1R", 0, 0},
      {"a letter inside", "\x1b[1;xR", 0, 0},
      {"unfinished", "\x1b[1;2", 0, 0},
      {"no ESC", "[1;2R", 0, 0},
      {"a malformed one, then a good one", "\x1b[1;\x1b[3;4R", 3, 4},
  };
  for (const Case& c : cases) {
    auto r = platform::FindCursorReport(c.bytes);
    EXPECT_EQ(r.has_value(), c.row != 0) << c.what;
    // EXPECT_EQ carries on after a failure, so this keeps an empty result from being dereferenced.
    if (r && c.row) {
      EXPECT_EQ(r->row, c.row) << c.what;
      EXPECT_EQ(r->column, c.column) << c.what;
    }
  }
}

TEST(TerminalAnswers, ALateReportIsCutOutOfWhatArrived) {
  struct Case {
    std::string in, out;
  };
  const Case cases[] = {
      {"\x1b[1;2R", ""},
      {"ab\x1b[24;80Rcd", "abcd"},
      {"\x1b[A\x1b[1;2R\x1b[1;3R", "\x1b[A\x1b[1;3R"},  // one at a time
      {"\x1b[1;2", "\x1b[1;2"},
      {"keys", "keys"},
  };
  for (const Case& c : cases) {
    std::string bytes = c.in;
    // The bytes are edited in place and the new length is returned; the string keeps its old size,
    // so only the first n bytes are compared.
    std::size_t n = platform::RemoveCursorReport(reinterpret_cast<uint8_t*>(bytes.data()), bytes.size());
    // PrintToString escapes the ESC bytes, so a failure message doesn't send control sequences to
    // the developer's own terminal.
    EXPECT_EQ(bytes.substr(0, n), c.out) << testing::PrintToString(c.in);
  }
}

TEST(TerminalAnswers, TypesNameTheirCodePage) {
  struct Case {
    const char* type;
    bool cp437, unixType;
  };
  // The two answers aren't opposites: DUMB and the empty type a refused answer leaves are neither.
  // A longer name counts only when the known one ends at a separator, so XTERM-256COLOR and
  // SCREEN.XTERM match while ANSIX and LINUXISH don't. Names are in upper case, as
  // NoteTerminalType stores them.
  const Case cases[] = {
      {"ANSI", true, false},       {"ANSI-BBS", true, false},  {"PCANSI", true, false},
      {"SYNCTERM", true, false},   {"NETRUNNER", true, false}, {"XTERM", false, true},
      {"XTERM-256COLOR", false, true}, {"SCREEN.XTERM", false, true}, {"TMUX-256COLOR", false, true},
      {"VT100", false, true},      {"LINUX", false, true},     {"RXVT-UNICODE", false, true},
      {"ANSIX", false, false},     {"LINUXISH", false, false}, {"DUMB", false, false},
      {"", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::NamesCp437Terminal(c.type), c.cp437) << c.type;
    EXPECT_EQ(platform::NamesUnixTerminal(c.type), c.unixType) << c.type;
  }
}

}  // namespace
