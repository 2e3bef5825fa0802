// The door's text API and the console device: local writes before the
// console is installed, the 128-byte pieces, centring, abort keys and the
// line reader.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "comm/door_console.h"
#include "comm/key_input.h"
#include "comm/terminal.h"
#include "support/console_fixture.h"
#include "support/piece_mix.h"
#include "core/call_facts.h"
#include "door/door_hooks.h"
#include "sysop/control_codes.h"
#include "sysop/hot_keys.h"
#include "core/upward.h"

using namespace qova::rt;

namespace {

using consoletest::ConsoleTest;

// ---- Before the console is installed: the local console -------------------

TEST_F(ConsoleTest, WritesBeforeInstallationGoToTheLocalScreenAndItsEcho) {
  comm::SetLocalAttr(0x1E);
  Write(std::string_view("ab"));
  WriteChar('c');
  WriteNum(-42);
  WriteLn(PString("!"));
  Write(PString("next"));
  EXPECT_EQ(RowTrimmed(1), "abc-42!");
  EXPECT_EQ(RowTrimmed(2), "next");
  EXPECT_EQ(Scr().At(1, 1).attr, 0x1E);
  EXPECT_EQ(host_.Echoed(), "abc-42!\r\nnext");
  EXPECT_TRUE(host_.Sent().empty());
}

TEST_F(ConsoleTest, LocalLineEditorBeforeInstallation) {
  // BS removes, an extended key and control keys add nothing, CR ends.
  host_.LocalKeysAt(0, {'a', 'x', 8, 0, 72, 1, '`', 'b', 13});
  PString line = ReadLn(10);
  EXPECT_EQ(line, PString("a`b"));
  EXPECT_EQ(RowTrimmed(1), "a`b");
  EXPECT_EQ(Scr().CursorRow(), 2);
  host_.LocalKeysAt(0, {'1', '2', '3', '4', 13});
  EXPECT_EQ(ReadLn(2), PString("12"));
}

// ---- Installed: the console path ------------------------------------------

TEST_F(ConsoleTest, InstalledWritesReachTheLocalScreenThroughTheRenderer) {
  StartLocal();
  Write(std::string_view("\x1b[1;31mred\x1b[0m plain"));
  WriteLn(std::string_view(" end"));
  WriteNum(7);
  EXPECT_EQ(RowTrimmed(1), "red plain end");
  EXPECT_EQ(RowTrimmed(2), "7");
  EXPECT_EQ(Scr().At(1, 1).attr, 0x0C);
  EXPECT_EQ(Scr().At(5, 1).attr, 0x07);
  EXPECT_EQ(comm::ConsoleBytesPending(), 0);
  EXPECT_TRUE(host_.Echoed().empty());
}

TEST_F(ConsoleTest, RestoringTheLocalConsoleWritesLocallyAgain) {
  StartLocal();
  RestoreLocalConsole();
  comm::SetLocalAttr(0x1F);
  Write(std::string_view("\x1b[2Jx"));
  // The local console's writer shows the escape as its glyph, no renderer.
  EXPECT_EQ(Scr().At(1, 1).ch, 0x1B);
  EXPECT_EQ(host_.Echoed(), "\x1b[2Jx");
}

// ---- Centring ----------------------------------------------------------------

struct CentringCase {
  const char* name;
  std::string bytes;  // one write, starting at column 1 of row 5
  int column;         // where the first shown character lands
};
void PrintTo(const CentringCase& c, std::ostream* os) { *os << c.name; }

class Centring : public ConsoleTest, public ::testing::WithParamInterface<CentringCase> {};

TEST_P(Centring, MovesToTheMiddleOfTheRowBeforeShowingAnything) {
  StartCaller();
  Scr().SetCursorAbsolute(1, 5);
  Write(std::string_view(GetParam().bytes));
  std::string row = Row(5);
  EXPECT_EQ(static_cast<int>(row.find_first_not_of(' ')) + 1, GetParam().column) << row;
}

INSTANTIATE_TEST_SUITE_P(
    Table, Centring,
    ::testing::Values(CentringCase{"TwentyCharacters", "`C:" + std::string(20, 'x') + "\r\n", 31},
                      CentringCase{"LowerCaseCode", "`c:" + std::string(20, 'x') + "\r\n", 31},
                      CentringCase{"OddLength", "`C:abc", 40},
                      CentringCase{"ColourCodesTakeNoRoom", "`C:`F14:" + std::string(10, 'x') + "`B1:" +
                                                                std::string(10, 'y') + "\r\n", 31},
                      // Code letters right after a backquote go with it ("ab``cd" would count 2).
                      CentringCase{"DoubledBackquoteCountsNothing", "`C:ab``mn", 39},
                      CentringCase{"OnlyTheFirstLineCounts", "`C:" + std::string(20, 'x') + "\r\n" +
                                                                 std::string(60, 'y'), 31},
                      CentringCase{"MoreThan80", "`C:" + std::string(81, 'x'), 1},
                      CentringCase{"Exactly80", "`C:" + std::string(80, 'x'), 1},
                      CentringCase{"NotAtTheStart", " `C:abc", 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ConsoleTest, AnEmptyCentredTextGoesToColumn41) {
  StartCaller();
  Scr().SetCursorAbsolute(1, 5);
  Write(std::string_view("`C:"));
  EXPECT_EQ(Scr().CursorCol(), 41);
  EXPECT_EQ(Scr().CursorRow(), 5);
}

TEST_F(ConsoleTest, CallerAndSystemCodesCountWhatTheyShow) {
  StartCaller();
  door.exitInfo.Set(exitinfo::userName, PString("Joe Caller"));
  Scr().SetCursorAbsolute(1, 5);
  Write(std::string_view("`C:Hi \x06" "A!\r\n"));
  EXPECT_EQ(RowTrimmed(5), std::string(33, ' ') + "Hi Joe Caller!");
  // ^K W: the node number in two digits.
  Write(std::string_view("`C:\x0bW" + std::string(18, 'n')));
  EXPECT_EQ(Row(6).find("01n"), 30u) << Row(6);
}

TEST_F(ConsoleTest, MeasuringACentredLineDoesNotActOnItsCodes) {
  // ^K [ 1F sets a colour: measuring the line must not arm the colour
  // collector, or the line itself would be taken for colour digits.
  StartCaller();
  Write(std::string_view("`C:\x0b[1FTitle\r\n"));
  EXPECT_EQ(comm::LocalAttr(), 0x1F);
  EXPECT_EQ(RowTrimmed(1), std::string(37, ' ') + "Title");
  EXPECT_EQ(Scr().At(38, 1).attr, 0x1F);
}

TEST_F(ConsoleTest, ACodeWhoseTextHoldsTheCodeAgainIsMeasuredOnce) {
  // A caller's name that itself holds ^F A: measuring expands it once; it
  // must not expand for ever.
  StartCaller();
  door.exitInfo.Set(exitinfo::userName, PString("\x06" "Ax"));
  Scr().SetCursorAbsolute(1, 5);
  Write(std::string_view("`C:\x06" "A" + std::string(10, 'z')));
  EXPECT_EQ(Row(5).find('z'), 37u) << Row(5);
}

TEST_F(ConsoleTest, OnlyAPieceThatBeginsWithTheCodeIsCentred) {
  StartCaller();
  // 200 bytes: the first piece of 128 begins with the code and is centred on
  // its first line; the rest of the write is not.
  std::string first = "`C:" + std::string(20, 'a') + "\r\n" + std::string(50, 'b') + "\r\n";
  first += std::string(128 - first.size() - 2, 'b') + "\r\n";
  std::string second = std::string(10, 'c') + "\r\n";
  second += std::string(200 - 128 - second.size(), 'd');
  Write(std::string_view(first + second));
  EXPECT_EQ(Row(1).find('a'), 30u);
  EXPECT_EQ(Row(4).find('c'), 0u);
  // A piece that itself begins with the code is centred.
  std::string lead(126, 'e');
  Write(std::string_view(lead + "\r\n`C:" + std::string(20, 'f')));
  int row = Scr().CursorRow();
  EXPECT_EQ(Row(row).find('f'), 30u) << Row(row);
}

// Every write ends with a key poll, and a long one polls once per 128-byte
// piece: a poll that found no key answers for the end of a write whose last
// piece filled the buffer and for the first byte of the next piece. With
// stop keys set the keyboards are also polled before the write's first byte.
TEST_F(ConsoleTest, AWritePollsTheKeysOncePerPiece) {
  const struct {
    std::size_t length;
    const char* stopKeys;
    int polls;
  } cases[] = {{0, "", 1},   {5, "", 1},   {128, "", 1},   {300, "", 3},   {640, "", 5},
               {0, "sS", 1}, {5, "sS", 2}, {128, "sS", 2}, {300, "sS", 4}, {640, "sS", 6}};
  StartCaller();
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.length) + " bytes, stop keys \"" + c.stopKeys + "\"");
    comm::SetAbortKeysForTest(PString(c.stopKeys));
    host_.ClearSent();
    const std::string text(c.length, 'x');
    const int before = host_.LocalKeyChecks();
    Write(std::string_view(text));
    EXPECT_EQ(host_.LocalKeyChecks() - before, c.polls);
    EXPECT_EQ(host_.Sent(), text);
  }
}

// With stop keys set the keys are polled before every byte, but a poll that
// found nothing answers until something happens: a run of text going out, a
// code carried out. The bytes a backquote code is collected from between
// its backquote and its end need no poll of their own.
TEST_F(ConsoleTest, StopKeysArePolledAroundACodeNotInsideIt) {
  const struct {
    const char* text;
    const char* stopKeys;
    int polls;
  } cases[] = {
      {"abcd", "sS", 2},           // before the first byte, and the write's end
      {"`F14:cd", "sS", 3},        // and after the code
      {"ab`F14:cd", "sS", 4},      // and after "ab" went out before the code
      {"ab`F14:`F7:cd", "sS", 5},  // and between the two codes
      {"ab`F14:`F7:cd", "", 1},    // without stop keys, the write's end only
      {"ab`", "sS", 2},            // a backquote that ends the write: no poll of its own
  };
  StartCaller();
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text) + ", stop keys \"" + c.stopKeys + "\"");
    comm::SetAbortKeysForTest(PString(c.stopKeys));
    host_.ClearSent();
    const int before = host_.LocalKeyChecks();
    Write(std::string_view(c.text));
    EXPECT_EQ(host_.LocalKeyChecks() - before, c.polls);
    EXPECT_TRUE(host_.Sent().ends_with(std::string_view(c.text).ends_with('`') ? "ab" : "cd")) << host_.Sent();
  }
}

// A whole backquote code is one step: the control-code filter is not asked
// about its bytes one at a time, unless the code is longer than the code
// buffer or is no code. With stop keys set the poll due after a run comes
// before the code. The piece's text and the colour changes its codes make
// reach the caller's port in one send.
int filterAsked = 0;
// The door's filter, counting the bytes it is asked about one at a time.
struct CountingFilter : DoorControlCodes {
  PString Filter(uint8_t ch) override {
    ++filterAsked;
    return DoorControlCodes::Filter(ch);
  }
};

TEST_F(ConsoleTest, AWholeCodeIsOneStepAndItsColourGoesWithTheText) {
  const struct {
    const char* text;
    const char* stopKeys;
    int asked;  // bytes the filter was asked about one at a time
    int sends;  // calls on the caller's port that sent
  } cases[] = {
      {"ab`F14:cd`F7:ef", "", 0, 1},
      {"`f3:ab`X+2:`G10,5:cd", "", 0, 1},
      {"ab`F14:cd", "sS", 0, 3},         // the poll after "ab" comes first: still one step
      {"`F14:cd", "sS", 0, 2},           // nothing before it: no poll inside
      {"ab`F123456789:cd", "", 12, 2},   // longer than the code buffer
      {"ab`Q:cd", "", 2, 2},             // no code: shown as typed
  };
  StartCaller();
  static CountingFilter countingFilter;
  Upward().outputFilter = &countingFilter;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text) + ", stop keys \"" + c.stopKeys + "\"");
    comm::SetAbortKeysForTest(PString(c.stopKeys));
    comm::SetLocalAttr(0x07);
    comm::NoteCallerAttr(0x07);
    host_.ClearSent();
    filterAsked = 0;
    const int sendsBefore = host_.FossilSendCalls();
    Write(std::string_view(c.text));
    EXPECT_EQ(filterAsked, c.asked);
    EXPECT_EQ(host_.FossilSendCalls() - sendsBefore, c.sends);
    EXPECT_TRUE(host_.Sent().starts_with(c.text[0] == 'a' ? "ab" : "\x1b[")) << host_.Sent();
    EXPECT_TRUE(host_.Sent().ends_with(c.text + std::string_view(c.text).size() - 2)) << host_.Sent();
  }
}

// ---- Plain text and codes in one piece -----------------------------------------

// What a text leaves on both sides: the caller's bytes, the local screen and
// cursor, and the colour both sides are in.
struct Shown {
  std::string sent;
  platform::LocalScreen::CellArray cells;
  int col, row;
  uint8_t localAttr, remoteAttr;
  friend bool operator==(const Shown&, const Shown&) = default;
};

// A text of plain words and lines among backquote codes (whole, broken off,
// doubled), the caller and system codes, AVATAR commands (a repeat pattern
// with a code of each filter inside it among them) and ANSI sequences.
std::string CodeMix(uint32_t seed) {
  return testtext::PieceMix(
      {"the quick brown fox ", "jumps\r\n", "\xb0\xb1\xdb", "`F14:", "`B3:", "`A31:", "`X+2:", "`Y-1:",
       "`G10,5:", "`D65,3:", "``", "`H:", "`L:", "`E:", "`Q", "`F", "4:", "\x0b[1F", "\x06A", "\x0b\\",
       "\x16\x01\x1e", "\x16\x07", "\x19*\x05", "\x16\x19\x08" "a`F2:\x19" "b\x02" "\x02", "\x16\x08\x05\x0a",
       "\x16\x02", "\x1b[1;33m", "\x1b[5;5H", "\x1b[K", "\x0c", "`", "|"},
      3000, seed);
}

class CodeMixWrites : public ConsoleTest, public ::testing::WithParamInterface<int> {
 protected:
  Shown ShowWritten(const std::string& text, std::size_t at_a_time, const char* stopKeys) {
    ResetDoor();
    door.exitInfo.Set(exitinfo::statusLine, 10);
    StartCaller(true, true);
    comm::SetAbortKeysForTest(PString(stopKeys));
    Scr().Reset();
    host_.ClearSent();
    comm::SetLocalAttr(0x07);
    comm::NoteCallerAttr(0x07);
    for (std::size_t at = 0; at < text.size(); at += at_a_time) Write(std::string_view(text).substr(at, at_a_time));
    return {host_.Sent(), Scr().Cells(), Scr().CursorCol(), Scr().CursorRow(), comm::LocalAttr(),
            comm::CallerAttr()};
  }
};

// Written in long writes (128-byte pieces whose plain stretches go as runs
// between the codes of both filters) a text shows exactly what it shows
// written a byte at a time, on both sides, with stop keys set or not.
TEST_P(CodeMixWrites, ALongWriteShowsWhatItsBytesShowOneAtATime) {
  const std::string text = CodeMix(static_cast<uint32_t>(GetParam()));
  for (const char* stopKeys : {"", "sS"}) {
    SCOPED_TRACE(std::string("stop keys \"") + stopKeys + "\"");
    const Shown bytewise = ShowWritten(text, 1, stopKeys);
    EXPECT_TRUE(ShowWritten(text, PString::kCapacity, stopKeys) == bytewise);
    EXPECT_TRUE(ShowWritten(text, 1000, stopKeys) == bytewise);
  }
}

INSTANTIATE_TEST_SUITE_P(Seeds, CodeMixWrites, ::testing::Range(1, 7));

// ---- Abort keys -------------------------------------------------------------

class AbortKeysTest : public ConsoleTest {
 protected:
  AbortKeysTest() { StartCaller(); }
};

TEST_F(AbortKeysTest, TheByteInProgressIsShownAndNothingAfterIt) {
  SetAbortKeys(PString("Ss"));
  host_.TypeLocal("s");
  Write(std::string_view("abcdef"));
  Write(std::string_view("later"));
  EXPECT_EQ(RowTrimmed(1), "a");
  EXPECT_EQ(host_.Sent(), "a");
  EXPECT_EQ(comm::AbortKeys(), PString(std::string_view("\0Ss", 3)));
  // The abort key is the next key read; output starts again after it.
  EXPECT_EQ(TakeAbortKey(), 's');
  EXPECT_EQ(host_.Purges(), 1);
  EXPECT_TRUE(comm::AbortKeys().empty());
  Write(std::string_view("again"));
  EXPECT_EQ(RowTrimmed(1), "aagain");
}

TEST_F(AbortKeysTest, OtherKeysDuringOutputAreLost) {
  SetAbortKeys(PString("S"));
  host_.LocalKeysAt(0, {'x', 0, 72});
  host_.CallerTypes("\x1b[B");
  Write(std::string_view("abcdef"));
  EXPECT_EQ(RowTrimmed(1), "abcdef");
  EXPECT_EQ(host_.Sent(), "abcdef");
  EXPECT_TRUE(comm::LocalKeysBuffered().empty());
  EXPECT_TRUE(comm::CallerKeysBuffered().empty());
  EXPECT_FALSE(AbortRequested());
}

TEST_F(AbortKeysTest, AnAbortKeyFromTheCallerGoesBackToTheCallersBuffer) {
  SetAbortKeys(PString("S"));
  host_.CallerTypes("S");
  Write(std::string_view("xyz"));
  EXPECT_EQ(RowTrimmed(1), "x");
  EXPECT_EQ(comm::CallerKeysBuffered(), PString("S"));
  EXPECT_TRUE(AbortRequested());
}

TEST_F(AbortKeysTest, TakeAbortKeyWaitsForTheKey) {
  SetAbortKeys(PString("S"));
  host_.CallerBytesAt(1000, "xS");
  EXPECT_EQ(TakeAbortKey(), 'S');
  EXPECT_GE(host_.ElapsedMs(), 1000u);
  EXPECT_TRUE(comm::CallerKeysBuffered().empty());
}

TEST_F(AbortKeysTest, AbortRequestedWithoutAbortKeysCountsAnyKey) {
  EXPECT_FALSE(AbortRequested());
  host_.TypeLocal("q");
  EXPECT_TRUE(AbortRequested());
  EXPECT_EQ(TakeAbortKey(), 'q');
}

TEST_F(AbortKeysTest, AbortRequestedPutsAnAbortKeyBackAndDropsOthers) {
  SetAbortKeys(PString("S"));
  host_.TypeLocal("x");
  EXPECT_FALSE(AbortRequested());
  EXPECT_TRUE(comm::LocalKeysBuffered().empty());
  host_.TypeLocal("S");
  EXPECT_TRUE(AbortRequested());
  EXPECT_EQ(comm::LocalKeysBuffered(), PString("S"));
  EXPECT_EQ(comm::AbortKeys(), PString("S"));
}

// ---- Line input through the console -----------------------------------------

TEST_F(ConsoleTest, ALineWithABackquoteShowsItOnceOnBothScreens) {
  StartCaller();
  host_.CallerTypes("a`b\r");
  EXPECT_EQ(ReadLn(60), PString("a`b"));
  EXPECT_EQ(RowTrimmed(1), "a`b");
  EXPECT_EQ(host_.Sent(), "a`b\r\n");
  EXPECT_EQ(Scr().CursorRow(), 2);
}

TEST_F(ConsoleTest, BackspaceRemovesFromTheLineAndBothScreens) {
  StartCaller();
  host_.CallerTypes("\bab\bc\r");
  EXPECT_EQ(ReadLn(60), PString("ac"));
  EXPECT_EQ(RowTrimmed(1), "ac");
  EXPECT_EQ(host_.Sent(), "ab\b \bc\r\n");
}

TEST_F(ConsoleTest, ControlAndExtendedKeysAddNothing) {
  StartCaller();
  host_.LocalKeysAt(0, {1, 2, 3, 4, 5, 6, 7, 'a', 9, 10, 11, 12, 0, 72, 0, 59, 14, 27, 31, 'b', 13});
  host_.CallerTypes("\x1b[A\x01");
  EXPECT_EQ(ReadLn(60), PString("ab"));
  EXPECT_EQ(host_.Sent(), "ab\r\n");
}

TEST_F(ConsoleTest, AnExtendedKeyWithCodeThirteenEndsTheLineWithoutALineEnd) {
  StartLocal();
  host_.LocalKeysAt(0, {'o', 'k', 0, 13});
  EXPECT_EQ(ReadLn(60), PString("ok"));
  EXPECT_EQ(Scr().CursorRow(), 1);
  EXPECT_EQ(Scr().CursorCol(), 3);
}

TEST_F(ConsoleTest, ALineHoldsAtMost126Characters) {
  StartLocal();
  std::vector<uint8_t> keys(130, 'x');
  keys.push_back(8);
  keys.push_back('y');
  keys.push_back('z');
  keys.push_back(13);
  host_.LocalKeysAt(0, keys);
  PString line = ReadLn(255);
  // Further keys are refused; after a BS there is room for one more.
  EXPECT_EQ(line, PString(std::string(125, 'x') + "y"));
  EXPECT_EQ(RowTrimmed(2), std::string(45, 'x') + "y");
}

TEST_F(ConsoleTest, TheReadersLengthCutsTheLine) {
  StartLocal();
  host_.TypeLocal("abcdef\rgh\r");
  EXPECT_EQ(ReadLn(3), PString("abc"));
  EXPECT_EQ(ReadLn(3), PString("gh"));
}

// ---- Re-entry -----------------------------------------------------------------

std::string hotKeyText;
void WritingHotKey() { Write(std::string_view(hotKeyText)); }

TEST_F(ConsoleTest, AHotKeyWritingDuringALongWriteLosesAndDoublesNothing) {
  StartCaller();
  SetHotKey(35, WritingHotKey);
  hotKeyText = "[HOT]";
  host_.LocalExtendedKey(35);
  std::string text;
  for (int i = 0; text.size() < 300; ++i) text += static_cast<char>('A' + i % 26);
  Write(std::string_view(text));
  // The poll after the first piece of 128 runs the hot key.
  std::string want = text.substr(0, 128) + "[HOT]" + text.substr(128);
  EXPECT_EQ(host_.Sent(), want);
  std::string shown;
  for (int r = 1; r <= 4; ++r) shown += Row(r);
  EXPECT_EQ(shown.substr(0, want.size()), want);
  EXPECT_EQ(shown.find_first_not_of(' ', want.size()), std::string::npos);
}

// A hot key run by a poll in the middle of a piece may leave either filter
// collecting a code; the piece's bytes after the poll are then taken into
// that code, not shown as the plain text they were before it.
TEST_F(ConsoleTest, AHotKeyLeavingACodeOpenTakesTheBytesAfterIt) {
  StartCaller();
  SetHotKey(35, WritingHotKey);
  comm::SetAbortKeysForTest(PString("sS"));
  const struct {
    const char* hotKey;
    const char* text;
    int col, row;       // where 'Z' is shown
    uint8_t attr;       // and in which colour
  } cases[] = {
      {"\x0b[", "a1EbcZ", 4, 1, 0x1E},             // a colour code's two digits
      {"\x16", "a\x08\x05\x0aZ", 10, 5, 0x07},   // an AVATAR cursor move
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Scr().Reset();
    comm::SetLocalAttr(0x07);
    comm::NoteCallerAttr(0x07);
    hotKeyText = c.hotKey;
    // Two keys that are not stop keys, then the hot key: the poll before
    // the first byte and the read of its key take those two, so the poll
    // before the second byte runs the hot key.
    host_.TypeLocal("xy");
    host_.LocalExtendedKey(35);
    Write(std::string_view(c.text));
    EXPECT_EQ(Scr().At(1, 1).ch, 'a');
    EXPECT_EQ(Scr().At(c.col, c.row), (platform::Cell{'Z', c.attr}));
  }
}

TEST_F(ConsoleTest, ARepeatPatternAcrossAPieceBoundaryLosesAndDoublesNothing) {
  StartCaller();
  std::string text = std::string(125, '.') + "\x16\x19\x02" "ab\x03" + "yy";
  Write(std::string_view(text));
  std::string want = std::string(125, '.') + "ababab" + "yy";
  EXPECT_EQ(host_.Sent(), want);
  EXPECT_EQ(Row(1) + Row(2).substr(0, 53), want);
}

}  // namespace
