// Local rendering: AVATAR commands carried out on the local screen and
// forwarded to the caller, ANSI sequences shown locally, the cell and area
// operations. Everything goes through Write, the whole console path, with
// an ANSI caller connected.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "comm/door_console.h"
#include "comm/local_render.h"
#include "comm/terminal.h"
#include "core/call_facts.h"
#include "support/avatar_format.h"
#include "support/console_fixture.h"
#include "support/piece_mix.h"

using namespace qova::rt;

namespace {

using consoletest::ConsoleTest;

class RenderTest : public ConsoleTest {
 protected:
  RenderTest() {
    StartCaller();
    comm::SetLocalAttr(0x07);
    comm::NoteCallerAttr(0x07);
  }
  void Put(const std::string& bytes) { Write(std::string_view(bytes)); }
  // Fills the screen with a recognisable pattern: row r, column c shows the
  // letter 'a' + (c - 1 + r - 1) mod 26 in attribute 07h.
  void Pattern() {
    for (int r = 1; r <= 25; ++r)
      for (int c = 1; c <= 80; ++c)
        Scr().Put(c, r, platform::Cell{static_cast<uint8_t>('a' + (c - 1 + r - 1) % 26), 0x07});
  }
  uint8_t PatternAt(int c, int r) { return static_cast<uint8_t>('a' + (c - 1 + r - 1) % 26); }
};

// ---- AVATAR ---------------------------------------------------------------

struct AvatarCase {
  // The defaults switch checks off: no attribute, an empty row text and column 0 each mean that
  // the case says nothing about that result.
  const char* name;
  std::string bytes;           // written in one write
  std::string forwarded;                     // what the caller receives
  std::optional<uint8_t> attr = std::nullopt;  // LocalAttr (and RemoteAttr) afterwards
  std::string row1 = "";                     // row 1 text, trailing spaces cut ("" = not checked)
  int col = 0, row = 0;        // cursor afterwards (0 = not checked)
};
void PrintTo(const AvatarCase& c, std::ostream* os) { *os << c.name; }

class AvatarCommands : public RenderTest, public ::testing::WithParamInterface<AvatarCase> {};

TEST_P(AvatarCommands, ActLocallyAndForwardAsReceived) {
  const auto& c = GetParam();
  Scr().SetCursorAbsolute(5, 3);
  Put(c.bytes);
  EXPECT_EQ(host_.Sent(), c.forwarded);
  if (c.attr) {
    EXPECT_EQ(comm::LocalAttr(), *c.attr);
    EXPECT_EQ(comm::CallerAttr(), *c.attr);
  }
  if (!c.row1.empty()) {
    EXPECT_EQ(RowTrimmed(1), c.row1);
  }
  if (c.col != 0) {
    EXPECT_EQ(Scr().CursorCol(), c.col);
    EXPECT_EQ(Scr().CursorRow(), c.row);
  }
  EXPECT_EQ(comm::AvatarBytesCollected(), 0u);
}

// Goto takes the row first: 0Ch, 28h is row 12, column 40, while row 1Eh (30) is ignored locally
// but still forwarded. Setting attribute 9Fh gives 1Fh locally, and the blink command then adds
// 80h. Repeating "=" 0Ah times moves from column 5 to 15. A repeated pattern reaches the caller
// expanded, and clear screen gets an attribute command for 03h put before it. FCh is 252, one more
// than a pattern may have, so all five bytes show as text and end at column 10.
INSTANTIATE_TEST_SUITE_P(
    Table, AvatarCommands,
    ::testing::Values(
        AvatarCase{"Attr1F", "\x16\x01\x1f", "\x16\x01\x1f", 0x1F},
        AvatarCase{"AttrBlinkBitRemoved", "\x16\x01\x9f", "\x16\x01\x9f", 0x1F},
        AvatarCase{"Blink", "\x16\x01\x1f\x16\x02", "\x16\x01\x1f\x16\x02", 0x9F},
        AvatarCase{"Up", "\x16\x03", "\x16\x03", std::nullopt, "", 5, 2},
        AvatarCase{"Down", "\x16\x04", "\x16\x04", std::nullopt, "", 5, 4},
        AvatarCase{"Left", "\x16\x05", "\x16\x05", std::nullopt, "", 4, 3},
        AvatarCase{"Right", "\x16\x06", "\x16\x06", std::nullopt, "", 6, 3},
        AvatarCase{"GotoRowCol", "\x16\x08\x0c\x28", "\x16\x08\x0c\x28", std::nullopt, "", 40, 12},
        AvatarCase{"GotoOutsideIgnored", "\x16\x08\x1e\x28", "\x16\x08\x1e\x28", std::nullopt, "", 5, 3},
        AvatarCase{"RepeatChar", "\x19=\x0a", "\x19=\x0a", std::nullopt, "", 15, 3},
        AvatarCase{"RepeatPattern", "\x16\x08\x01\x01\x16\x19\x02" "ab\x03", "\x16\x08\x01\x01" "ababab",
                   std::nullopt, "ababab", 7, 1},
        AvatarCase{"UnrecognisedPassesAsText", "\x16\x0fz", "\x16\x0fz", std::nullopt, "", 8, 3},
        AvatarCase{"NulAfterCtrlVPassesAsText", std::string("\x16\0", 2), std::string("\x16\0", 2),
                   std::nullopt, "", 7, 3},
        // A pattern longer than 251 bytes cannot be collected: its three
        // bytes pass on as text and the rest is ordinary output.
        AvatarCase{"OverLongPatternPassesAsText", "\x16\x19\xfcxy", "\x16\x19\xfcxy", std::nullopt, "", 10, 3},
        AvatarCase{"ClearScreen", "\x0c", "\x16\x01\x03\x0c", 0x03, "", 1, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// Each command takes exactly the bytes the format gives it (the format's
// table, not the renderer's): one byte short it is still being collected,
// whole it is carried out, and the byte after it is text again.
TEST_F(RenderTest, EachAvatarCommandTakesTheBytesTheFormatGivesIt) {
  std::vector<std::pair<std::string, std::string>> commands = {{"clear screen", "\x0c"},
                                                               {"repeat character", "\x19q\x03"}};
  for (const avatar_format::Command& c : avatar_format::kCommands) {
    std::string bytes = {static_cast<char>(avatar_format::kLeadIn), static_cast<char>(c.code)};
    // Arguments of 1 (a row, a column, a line count, blue); a pattern "q" repeated once.
    bytes += c.code == avatar_format::kRepeatPattern ? std::string("\x01q\x01") : std::string(c.arguments, '\x01');
    commands.emplace_back(c.name, bytes);
  }
  for (const auto& [name, bytes] : commands) {
    SCOPED_TRACE(name);
    if (bytes.size() > 1) {
      Put(bytes.substr(0, bytes.size() - 1));
      EXPECT_NE(comm::AvatarBytesCollected(), 0u) << "carried out one byte short";
    }
    Put(bytes.substr(bytes.size() - 1));
    EXPECT_EQ(comm::AvatarBytesCollected(), 0u) << "still collecting when whole";
    Scr().SetCursorAbsolute(1, 10);
    Put("Z");
    EXPECT_EQ(Row(10)[0], 'Z') << "the byte after the command was not text";
    Put("\x16\x01\x07");  // back to grey, insert mode off
  }
}

TEST_F(RenderTest, ClearScreenClearsTheWindowInCyanAndEndsInsertMode) {
  Pattern();
  comm::SetAvatarInsertForTest(true);
  Put("\x0c");
  EXPECT_EQ(Scr().At(40, 12), (platform::Cell{' ', 0x03}));
  EXPECT_EQ(Scr().At(80, 25), (platform::Cell{' ', 0x03}));
  EXPECT_FALSE(comm::AvatarInsertOn());
}

TEST_F(RenderTest, RepeatCharShowsTheRunLocally) {
  Scr().SetCursorAbsolute(5, 3);
  comm::SetLocalAttr(0x1E);
  comm::NoteCallerAttr(0x1E);
  Put("\x19=\x0a");
  for (int c = 5; c < 15; ++c) EXPECT_EQ(Scr().At(c, 3), (platform::Cell{'=', 0x1E})) << c;
  EXPECT_EQ(Scr().At(15, 3).ch, ' ');
}

TEST_F(RenderTest, ClearToEndOfLine) {
  Pattern();
  Scr().SetCursorAbsolute(70, 4);
  comm::SetLocalAttr(0x20);
  comm::NoteCallerAttr(0x20);
  Put("\x16\x07");
  EXPECT_EQ(Scr().At(69, 4).ch, PatternAt(69, 4));
  for (int c = 70; c <= 80; ++c) EXPECT_EQ(Scr().At(c, 4), (platform::Cell{' ', 0x20}));
  EXPECT_EQ(Scr().At(70, 5).ch, PatternAt(70, 5));
}

TEST_F(RenderTest, FillAreaWithSpacesAtTheCursor) {
  Pattern();
  Scr().SetCursorAbsolute(3, 2);
  Put("\x16\x0c\x1e\x05\x0a");
  EXPECT_EQ(host_.Sent(), "\x16\x0c\x1e\x05\x0a");
  for (int r = 1; r <= 7; ++r)
    for (int c = 1; c <= 14; ++c) {
      bool inside = r >= 2 && r <= 6 && c >= 3 && c <= 12;
      platform::Cell want = inside ? platform::Cell{' ', 0x1E} : platform::Cell{PatternAt(c, r), 0x07};
      EXPECT_EQ(Scr().At(c, r), want) << c << "," << r;
    }
  EXPECT_EQ(Scr().CursorCol(), 3);
  EXPECT_EQ(Scr().CursorRow(), 2);
  EXPECT_EQ(comm::CallerAttr(), 0x1E);
}

struct FillClampCase {
  const char* name;
  bool statusLine;
  int col, row;          // cursor
  uint8_t rows, cols;    // asked for
  int lastCol, lastRow;  // last cell filled
};
void PrintTo(const FillClampCase& c, std::ostream* os) { *os << c.name; }

class FillAreaClamp : public RenderTest, public ::testing::WithParamInterface<FillClampCase> {};

TEST_P(FillAreaClamp, EndsAtColumn79AndRow24Or22) {
  const auto& c = GetParam();
  // A status line is in force only with both settings, the page number in the exit information and
  // a window that stops at row 23.
  if (c.statusLine) {
    door.exitInfo.Set(exitinfo::statusLine, 1);
    Scr().SetWindow(1, 1, 80, 23);
  }
  Scr().SetCursorAbsolute(c.col, c.row);
  // ^V ^M: attribute, character, rows, columns.
  Put(std::string("\x16\x0d\x4f#", 4) + static_cast<char>(c.rows) + static_cast<char>(c.cols));
  for (int r = 1; r <= 25; ++r)
    for (int col = 1; col <= 80; ++col) {
      bool inside = r >= c.row && r <= c.lastRow && col >= c.col && col <= c.lastCol;
      EXPECT_EQ(Scr().At(col, r).ch == '#', inside) << col << "," << r;
    }
}

// The last cell is the start plus the size less 1, then cut. Columns 75 + 10 - 1 = 84 become 79,
// and rows 20 + 10 - 1 = 29 become 24, or 22 with a status line. The fill thus stops one short of
// the last column and of the window's last row.
INSTANTIATE_TEST_SUITE_P(Table, FillAreaClamp,
                         ::testing::Values(FillClampCase{"Fits", false, 10, 10, 3, 4, 13, 12},
                                           FillClampCase{"PastRightEdge", false, 75, 1, 1, 10, 79, 1},
                                           FillClampCase{"PastBottomNoStatus", false, 1, 20, 10, 2, 2, 24},
                                           FillClampCase{"PastBottomWithStatus", true, 1, 20, 10, 2, 2, 22}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RenderTest, FillAreaWithACharacterKeepsTheBlinkBit) {
  Scr().SetCursorAbsolute(1, 1);
  Put("\x16\x0d\x8f*\x01\x02");
  EXPECT_EQ(Scr().At(1, 1), (platform::Cell{'*', 0x8F}));
  EXPECT_EQ(Scr().At(2, 1), (platform::Cell{'*', 0x8F}));
  EXPECT_EQ(comm::LocalAttr(), 0x8F);
}

TEST_F(RenderTest, DeleteCellPullsTheRowLeft) {
  Pattern();
  Scr().SetCursorAbsolute(10, 5);
  comm::SetLocalAttr(0x30);
  comm::NoteCallerAttr(0x30);
  Put("\x16\x0e");
  EXPECT_EQ(Scr().At(9, 5).ch, PatternAt(9, 5));
  for (int c = 10; c < 80; ++c) EXPECT_EQ(Scr().At(c, 5).ch, PatternAt(c + 1, 5)) << c;
  EXPECT_EQ(Scr().At(80, 5), (platform::Cell{' ', 0x30}));
  EXPECT_EQ(Scr().CursorCol(), 10);
}

TEST_F(RenderTest, InsertModeShiftsTheRowRightBeforeEachCharacter) {
  Pattern();
  Scr().SetCursorAbsolute(10, 5);
  Put("\x16\x09x");
  EXPECT_TRUE(comm::AvatarInsertOn());
  EXPECT_EQ(Scr().At(9, 5).ch, PatternAt(9, 5));
  EXPECT_EQ(Scr().At(10, 5).ch, 'x');
  for (int c = 11; c <= 80; ++c) EXPECT_EQ(Scr().At(c, 5).ch, PatternAt(c - 1, 5)) << c;
  // A control character does not shift; another AVATAR command ends the mode,
  // a repeat command does not.
  Put("\r");
  EXPECT_EQ(Scr().At(80, 5).ch, PatternAt(79, 5));
  Put("\x19-\x01");
  EXPECT_TRUE(comm::AvatarInsertOn());
  Put("\x16\x06");
  EXPECT_FALSE(comm::AvatarInsertOn());
}

TEST_F(RenderTest, ScrollAreaUpAndDown) {
  Pattern();
  Scr().SetCursorAbsolute(40, 20);
  // Up 1 line in rows 2..4, columns 3..6.
  Put("\x16\x0a\x01\x02\x03\x04\x06");
  EXPECT_EQ(Scr().At(3, 2).ch, PatternAt(3, 3));
  EXPECT_EQ(Scr().At(6, 3).ch, PatternAt(6, 4));
  EXPECT_EQ(Scr().At(3, 4).ch, ' ');
  EXPECT_EQ(Scr().At(7, 2).ch, PatternAt(7, 2));  // outside the area
  EXPECT_EQ(Scr().At(3, 5).ch, PatternAt(3, 5));
  // Down 2 lines in rows 10..14, columns 1..80.
  Put("\x16\x0b\x02\x0a\x01\x0e\x50");
  EXPECT_EQ(Scr().At(1, 10).ch, ' ');
  EXPECT_EQ(Scr().At(80, 11).ch, ' ');
  EXPECT_EQ(Scr().At(1, 12).ch, PatternAt(1, 10));
  EXPECT_EQ(Scr().At(1, 14).ch, PatternAt(1, 12));
  EXPECT_EQ(Scr().At(1, 15).ch, PatternAt(1, 15));
  // Window and cursor are as they were.
  EXPECT_EQ(Scr().GetWindow(), (platform::Window{1, 1, 80, 25}));
  EXPECT_EQ(Scr().CursorCol(), 40);
  EXPECT_EQ(Scr().CursorRow(), 20);
}

TEST_F(RenderTest, ScrollAreaWithZeroLinesClearsIt) {
  Pattern();
  // The line count is a NUL, so the string needs its explicit length of 7. Zero lines blanks rows
  // 2 to 3 and columns 2 to 3 and does not mean that nothing happens.
  Put(std::string("\x16\x0a\0\x02\x02\x03\x03", 7));
  EXPECT_EQ(Scr().At(2, 2).ch, ' ');
  EXPECT_EQ(Scr().At(3, 3).ch, ' ');
  EXPECT_EQ(Scr().At(4, 3).ch, PatternAt(4, 3));
  EXPECT_EQ(Scr().At(1, 2).ch, PatternAt(1, 2));
}

TEST_F(RenderTest, ScrollAreaKeepsOffTheStatusLine) {
  door.exitInfo.Set(exitinfo::statusLine, 1);
  Scr().SetWindow(1, 1, 80, 23);
  Pattern();
  Put("\x16\x0a\x01\x16\x01\x19\x50");  // rows 22..25 asked: 22..23 scrolled
  // The bottom row is cut from 25 to 23, so row 22 takes row 23 and row 23 is blanked. Scrolling
  // may use the window's last row, while the area fill stops at 22.
  EXPECT_EQ(Scr().At(1, 22).ch, PatternAt(1, 23));
  EXPECT_EQ(Scr().At(1, 23).ch, ' ');
  EXPECT_EQ(Scr().At(1, 24).ch, PatternAt(1, 24));
  EXPECT_EQ(Scr().At(1, 25).ch, PatternAt(1, 25));
}

TEST_F(RenderTest, CommandsSplitAcrossWritesComplete) {
  Put("\x16");
  Put("\x01");
  // Nothing may reach the caller while the attribute byte is still missing. The third write
  // completes the command, which then goes out whole, ahead of the "A".
  EXPECT_EQ(host_.Sent(), "");
  Put("\x1f" "A");
  EXPECT_EQ(host_.Sent(), "\x16\x01\x1f" "A");
  EXPECT_EQ(Scr().At(1, 1), (platform::Cell{'A', 0x1F}));
}

TEST_F(RenderTest, ARepeatCommandInsideAPatternIsDropped) {
  // The pattern "x", ^V ^Y 01 "a" 03, "y", twice: the inner command is
  // neither carried out nor forwarded, on either screen.
  Put("\x16\x19\x07x\x16\x19\x01" "a\x03y\x02" "!");
  EXPECT_EQ(host_.Sent(), "xyxy!");
  EXPECT_EQ(RowTrimmed(1), "xyxy!");
  EXPECT_EQ(comm::RepeatPatternsWriting(), 0);
  // Repetitions that together form a repeat command: ^V ^Y 02 ^V ^Y 02 ...
  // would feed themselves for ever if carried out.
  host_.ClearSent();
  Put("\x16\x19\x02\x16\x19\xff" "z");
  EXPECT_EQ(comm::RepeatPatternsWriting(), 0);
  EXPECT_LT(comm::AvatarBytesCollected(), PString::kCapacity);
  EXPECT_EQ(host_.Sent(), "");
}

TEST_F(RenderTest, LongestRepeatPatternCompletes) {
  std::string pattern(251, 'p');
  Put(std::string("\x16\x19\xfb", 3) + pattern + "\x01");
  EXPECT_EQ(host_.Sent(), pattern);
  EXPECT_EQ(comm::AvatarBytesCollected(), 0u);
}

// ---- ANSI -----------------------------------------------------------------

struct AnsiCase {
  const char* name;
  int startCol, startRow;
  std::string bytes;
  int col, row;                 // cursor afterwards
  std::optional<uint8_t> attr = std::nullopt;  // LocalAttr afterwards
  std::string row1 = "";        // row 1 text ("" = not checked)
};
void PrintTo(const AnsiCase& c, std::ostream* os) { *os << c.name; }

class AnsiSequences : public RenderTest, public ::testing::WithParamInterface<AnsiCase> {};

TEST_P(AnsiSequences, ShowOnTheLocalScreen) {
  const auto& c = GetParam();
  Scr().SetCursorAbsolute(c.startCol, c.startRow);
  Put(c.bytes);
  EXPECT_EQ(host_.Sent(), c.bytes);
  EXPECT_EQ(Scr().CursorCol(), c.col);
  EXPECT_EQ(Scr().CursorRow(), c.row);
  if (c.attr) {
    EXPECT_EQ(comm::LocalAttr(), *c.attr);
    EXPECT_EQ(comm::CallerAttr(), *c.attr);
  }
  if (!c.row1.empty()) {
    EXPECT_EQ(RowTrimmed(1), c.row1);
  }
  EXPECT_FALSE(comm::AnsiRendererStateForTest().inEscape);
}

// Builds a sequence with count + 1 parameters before whatever `last` adds. ManyParams("0", 99,
// "0", ";44mz") holds 100 zeros, which makes 44 the 101st parameter.
std::string ManyParams(const std::string& first, int count, const std::string& each, const std::string& last) {
  std::string s = "\x1b[" + first;
  for (int i = 0; i < count; ++i) s += ";" + each;
  return s + last;
}

// A move that would leave the screen is dropped whole, not cut at the edge: from column 5, 4 to
// the left reaches column 1 but 5 to the left does nothing. ANSI and PC number the colours
// differently, so 31 (red) becomes 4, and with bright 0Ch. 999 fails at its third digit, because
// 99 still fits in 255. With 256 semicolons, 32 is parameter 257; an 8-bit count would wrap and
// turn the text green.
INSTANTIATE_TEST_SUITE_P(
    Table, AnsiSequences,
    ::testing::Values(
        AnsiCase{"Goto", 1, 1, "\x1b[12;40H", 40, 12},
        AnsiCase{"GotoF", 1, 1, "\x1b[12;40f", 40, 12},
        AnsiCase{"GotoEmptyRow", 9, 9, "\x1b[;5H", 5, 1},
        AnsiCase{"GotoHome", 9, 9, "\x1b[H", 1, 1},
        AnsiCase{"GotoOutsideIgnored", 9, 9, "\x1b[30;5H", 9, 9},
        AnsiCase{"UpBeyondTopIgnored", 5, 2, "\x1b[3A", 5, 2},
        AnsiCase{"UpToRowOne", 5, 2, "\x1b[A", 5, 1},
        AnsiCase{"Down", 5, 2, "\x1b[3B", 5, 5},
        AnsiCase{"Right", 5, 2, "\x1b[10C", 15, 2},
        AnsiCase{"LeftToColumnOne", 5, 2, "\x1b[4D", 1, 2},
        AnsiCase{"LeftBeyondIgnored", 5, 2, "\x1b[5D", 5, 2},
        AnsiCase{"SaveRestore", 7, 8, "\x1b[s\x1b[1;1H\x1b[u", 7, 8},
        AnsiCase{"BrightRed", 1, 1, "\x1b[1;31m", 1, 1, 0x0C},
        AnsiCase{"Reset", 1, 1, "\x1b[1;31m\x1b[0m", 1, 1, 0x07},
        AnsiCase{"NoParamIsReset", 1, 1, "\x1b[1;44m\x1b[m", 1, 1, 0x07},
        AnsiCase{"BlinkThen25", 1, 1, "\x1b[5m\x1b[25m", 1, 1, 0x07},
        AnsiCase{"ForegroundKeepsBrightAndBlink", 1, 1, "\x1b[1;5m\x1b[32m", 1, 1, 0x8A},
        AnsiCase{"Background", 1, 1, "\x1b[44m", 1, 1, 0x17},
        AnsiCase{"Reverse", 1, 1, "\x1b[7m", 1, 1, 0x70},
        AnsiCase{"Conceal", 1, 1, "\x1b[8m", 1, 1, 0x00},
        AnsiCase{"Underline", 1, 1, "\x1b[4m", 1, 1, 0x01},
        AnsiCase{"BrightOff", 1, 1, "\x1b[1;33m\x1b[22m", 1, 1, 0x06},
        AnsiCase{"Unknown", 1, 1, "\x1b[99m", 1, 1, 0x07},
        // The third digit passes 255: the sequence ends there, the rest is text.
        AnsiCase{"ParameterAbove255", 1, 1, "\x1b[999m", 2, 1, 0x07, "m"},
        AnsiCase{"Parameter255", 1, 1, "\x1b[255mx", 2, 1, 0x07, "x"},
        AnsiCase{"UnsupportedFinal", 1, 1, "\x1b[6nx", 2, 1, 0x07, "x"},
        AnsiCase{"NoBracketStillASequence", 1, 1, "\x1b" "5Hx", 2, 5},
        // Past the 100th parameter nothing is kept; the sequence goes on.
        AnsiCase{"MoreThan100Parameters", 1, 1, ManyParams("31", 120, "1", "mz"), 2, 1, 0x0C, "z"},
        AnsiCase{"Parameter101Ignored", 1, 1, ManyParams("0", 99, "0", ";44mz"), 2, 1, 0x07, "z"},
        // The parameter count does not wrap: a 257th parameter is not the first.
        AnsiCase{"ManySemicolons", 1, 1, ManyParams("", 256, "", "32m"), 1, 1, 0x07}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RenderTest, ClearSequences) {
  Pattern();
  Scr().SetCursorAbsolute(10, 10);
  // These three forms change nothing on the local screen; only 2J clears it. Cell 1,1 would show a
  // clear up to the cursor, and the check of 10,11 further down would show a clear from the cursor
  // onwards.
  Put("\x1b[J\x1b[1J\x1b[0J");
  EXPECT_EQ(Scr().At(1, 1).ch, PatternAt(1, 1));
  Put("\x1b[K");
  EXPECT_EQ(Scr().At(9, 10).ch, PatternAt(9, 10));
  EXPECT_EQ(Scr().At(10, 10).ch, ' ');
  EXPECT_EQ(Scr().At(80, 10).ch, ' ');
  EXPECT_EQ(Scr().At(10, 11).ch, PatternAt(10, 11));
  // The background is set first because the cleared cells take the current attribute, 17h, and not
  // 07h.
  Put("\x1b[44m\x1b[2J");
  EXPECT_EQ(Scr().At(1, 1), (platform::Cell{' ', 0x17}));
  EXPECT_EQ(Scr().At(80, 25), (platform::Cell{' ', 0x17}));
}

TEST_F(RenderTest, InsertAndDeleteLines) {
  Pattern();
  Scr().SetCursorAbsolute(1, 3);
  Put("\x1b[2L");
  EXPECT_EQ(Scr().At(1, 3).ch, ' ');
  EXPECT_EQ(Scr().At(1, 4).ch, ' ');
  EXPECT_EQ(Scr().At(1, 5).ch, PatternAt(1, 3));
  // Deletes row 3, one of the two blank rows just inserted. The other blank moves up into row 3,
  // and the old row 3, which had been pushed to row 5, moves to row 4.
  Put("\x1b[M");
  EXPECT_EQ(Scr().At(1, 3).ch, ' ');
  EXPECT_EQ(Scr().At(1, 4).ch, PatternAt(1, 3));
}

TEST_F(RenderTest, TextIsShownInTheLocalAttribute) {
  Put("\x1b[1;33;44mHi\x1b[0m!");
  // Bright (08h), yellow (06h) and blue background (10h) add up to 1Eh. The reset in between puts
  // the "!" back at 07h.
  EXPECT_EQ(Scr().At(1, 1), (platform::Cell{'H', 0x1E}));
  EXPECT_EQ(Scr().At(2, 1), (platform::Cell{'i', 0x1E}));
  EXPECT_EQ(Scr().At(3, 1), (platform::Cell{'!', 0x07}));
}

TEST_F(RenderTest, SequencesSplitAcrossWritesComplete) {
  Put("\x1b");
  // The breaks fall after the ESC, after a semicolon and before the final letter, so the
  // parameters collected so far have to survive from one write to the next.
  Put("[1;");
  Put("33");
  Put("mY");
  EXPECT_EQ(Scr().At(1, 1), (platform::Cell{'Y', 0x0E}));
}

// What the local renderer leaves behind: the screen, the cursor, both
// attributes and the sequence being collected.
struct Rendered {
  platform::LocalScreen::CellArray cells;
  int col, row;
  uint8_t localAttr, remoteAttr;
  bool inEscape;
  uint8_t paramIndex, savedColumn, savedRow;
  // The default comparison covers every member, all screen cells included, so a single differing
  // cell or attribute makes two results unequal.
  friend bool operator==(const Rendered&, const Rendered&) = default;
};

// A text of ANSI sequences (some cut short, some with too many or too large
// parameters, an ESC inside one), glyphs and cursor bytes.
std::string AnsiMix(uint32_t seed) {
  // The pieces are mostly fragments, so joining them gives complete sequences as well as broken
  // ones, such as a number with no final letter or an ESC in the middle of another sequence.
  return testtext::PieceMix(
      {"\x1b[", "\x1b", ";", "0", "1", "2", "3", "4", "5", "7", "9", "m", "H", "f", "A", "B", "C", "D", "J", "K",
       "L", "M", "s", "u", "n", "@", "[", "abc", " ", "\r\n", "\n", "\r", "\b", "\a", "\xb1\xdb", "\x1b[2J",
       "\x1b[1;33;44m", "\x1b[0m", "\x1b[12;40H", "\x1b[300m", "\x1b[K", "\x1b[5A"},
      4000, seed);
}

class RunRendering : public RenderTest, public ::testing::WithParamInterface<int> {
 protected:
  Rendered Snap() {
    const comm::AnsiRendererState r = comm::AnsiRendererStateForTest();
    return {Scr().Cells(), Scr().CursorCol(), Scr().CursorRow(), comm::LocalAttr(), comm::CallerAttr(),
            r.inEscape, r.paramIndex, r.savedColumn, r.savedRow};
  }
  void Restart(bool insert) {
    Scr().Reset();
    Scr().SetWindow(1, 1, 80, 23);
    comm::ResetLocalRender();
    comm::SetLocalAttr(0x07);
    comm::NoteCallerAttr(0x07);
    comm::SetAvatarInsertForTest(insert);
  }
};

// Runs of any length (a sequence split anywhere) show what the same bytes
// show one at a time, in insert mode too.
TEST_P(RunRendering, ARunShowsWhatItsBytesShowOneAtATime) {
  const std::string text = AnsiMix(static_cast<uint32_t>(GetParam()));
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  for (bool insert : {false, true}) {
    Restart(insert);
    // The renderer is called directly here and below, not through Write, so that the length of
    // each piece handed to it is under the test's control.
    for (uint8_t b : text) AnsiRender(b);
    const Rendered bytewise = Snap();
    Restart(insert);
    // The lengths run 1, 8, 57, 7, 50, 89 and so on, between 1 and 131, so the cuts fall at
    // changing places within sequences. The + 1 keeps a length from being 0, which would stop the
    // loop from advancing, and min trims the last piece to what is left.
    for (std::size_t at = 0, len = 1; at < text.size(); at += len, len = len * 7 % 131 + 1) {
      len = std::min(len, text.size() - at);
      AnsiRenderRun(bytes + at, len);
    }
    // A plain true or false check keeps a failure readable; EXPECT_EQ would print the bytes of
    // both whole screens.
    EXPECT_TRUE(Snap() == bytewise) << "insert mode " << insert;
  }
}

// The upper end of Range is not included, so this runs seeds 1 to 8, each with insert mode off and
// on.
INSTANTIATE_TEST_SUITE_P(Seeds, RunRendering, ::testing::Range(1, 9));

// Each colour parameter on the local attribute, worked out by hand from the
// PC's attribute byte (blink 80h, background 70h, intensity 08h, colour
// 07h; ANSI's colour numbers in the other order of bits), read byte by byte
// and in one run. The caller's terminal is taken to have the result too.
TEST_F(RunRendering, EachColourParameterChangesTheAttributeAsThePcShowsIt) {
  struct Case {
    const char* params;
    uint8_t from, to;
  } cases[] = {
      {"0", 0x9E, 0x07},  {"", 0x9E, 0x07},   {"1", 0x96, 0x9E},  {"2", 0x9E, 0x96},  {"22", 0x9E, 0x96},
      {"4", 0x96, 0x11},  {"5", 0x16, 0x96},  {"7", 0x9E, 0x70},  {"8", 0x9E, 0x00},  {"24", 0x96, 0x17},
      {"25", 0x96, 0x1B},  // the foreground the caller's terminal had (4Bh): 0Bh
      {"27", 0x9E, 0x07}, {"30", 0x9E, 0x98}, {"31", 0x9E, 0x9C}, {"33", 0x17, 0x16}, {"37", 0x98, 0x9F},
      {"40", 0x9E, 0x8E}, {"41", 0x1E, 0x4E}, {"44", 0x0E, 0x1E}, {"47", 0x9E, 0xFE}, {"3", 0x9E, 0x9E},
      {"39", 0x9E, 0x9E}, {"49", 0x9E, 0x9E}, {"255", 0x9E, 0x9E}, {"1;31;44", 0x07, 0x1C},
      {"5;0", 0x07, 0x07}, {"31;1", 0x80, 0x8C}, {"41;0;32", 0x0F, 0x02}, {";", 0x9E, 0x07},
  };
  for (const Case& c : cases) {
    const std::string sequence = std::string("\x1b[") + c.params + "m";
    for (bool inOneRun : {false, true}) {
      Restart(false);
      comm::SetLocalAttr(c.from);
      comm::NoteCallerAttr(0x4B);
      if (inOneRun) {
        AnsiRenderRun(reinterpret_cast<const uint8_t*>(sequence.data()), sequence.size());
      } else {
        for (uint8_t b : sequence) AnsiRender(b);
      }
      EXPECT_EQ(comm::LocalAttr(), c.to) << c.params << (inOneRun ? " in one run" : " byte by byte");
      EXPECT_EQ(comm::CallerAttr(), c.to) << c.params;
    }
  }
}

// Colour sequences whole inside one run (the way the renderer reads them
// in one go) leave what the same bytes leave one at a time: the screen,
// both attributes, and the parameters a later ESC and final byte with no
// "[" act on again.
TEST_F(RunRendering, AColourSequenceInOneRunActsAsItsBytesOneAtATime) {
  const std::string params16 = "1;2;3;4;5;7;0;1;30;31;32;33;34;35;36;40";
  const char* const cases[] = {
      "\x1b[mA",          "\x1b[;mA",           "\x1b[5;mA",        "\x1b[1;33;44mA\x1bmB",
      "\x1b[5m\x1b[1;34m\x1bHA", "\x1b[255mA",      "\x1b[256mA",       "\x1b[1[33mA",
      "\x1b[1;3\x1b[32mA",   "\x1b[007;041mA",     "\x1b[1;31",        "\x1b[0;1;5;7;8;22;24;25;27mA",
  };
  std::vector<std::string> texts(std::begin(cases), std::end(cases));
  texts.push_back("\x1b[" + params16 + "mA\x1bmB");
  texts.push_back("\x1b[" + params16 + ";44mA\x1bmB");  // more than are read in one go
  for (const std::string& text : texts) {
    const std::string shown = "\x1b[1;36mx" + text + "yz";
    Restart(false);
    for (uint8_t b : shown) AnsiRender(b);
    const Rendered bytewise = Snap();
    const auto bytewiseParams = comm::AnsiRendererStateForTest().params;
    Restart(false);
    AnsiRenderRun(reinterpret_cast<const uint8_t*>(shown.data()), shown.size());
    EXPECT_TRUE(Snap() == bytewise) << text;
    const auto runParams = comm::AnsiRendererStateForTest().params;
    EXPECT_TRUE(std::equal(bytewiseParams.begin(), bytewiseParams.begin() + 20, runParams.begin()))
        << text;
  }
}

}  // namespace
