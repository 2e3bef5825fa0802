// The caller's keys as today's terminals send them: every sequence of the
// key table on the caller's line, the modifiers, sequences the table does
// not know, mouse reports, pastes, and the rows that keep their old meaning.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "comm/key_input.h"
#include "core/door_exit.h"
#include "core/call_facts.h"
#include "platform/key_sequences.h"
#include "support/console_fixture.h"

using namespace qova::rt;

namespace {

using consoletest::ConsoleTest;

struct SequenceCase {
  const char* name;
  std::string received;
  std::vector<int> keys;  // what ReadKey hands out for it
};
void PrintTo(const SequenceCase& c, std::ostream* os) { *os << c.name; }

// Extended key.
std::vector<int> X(int scan) { return {0, scan}; }

const SequenceCase kSequences[] = {
    // Cursor keys, CSI and SS3.
    {"CsiUp", "\x1b[A", X(72)}, {"CsiDown", "\x1b[B", X(80)}, {"CsiRight", "\x1b[C", X(77)},
    {"CsiLeft", "\x1b[D", X(75)}, {"Ss3Up", "\x1bOA", X(72)}, {"Ss3Down", "\x1bOB", X(80)},
    {"Ss3Right", "\x1bOC", X(77)}, {"Ss3Left", "\x1bOD", X(75)},
    // Modifiers: the PC's code where it has one, the key alone otherwise.
    {"CtrlRight", "\x1b[1;5C", X(116)}, {"CtrlLeft", "\x1b[1;5D", X(115)}, {"CtrlUp", "\x1b[1;5A", X(141)},
    {"CtrlShiftRight", "\x1b[1;6C", X(116)}, {"ShiftRightIsRight", "\x1b[1;2C", X(77)},
    {"AltUp", "\x1b[1;3A", X(152)}, {"MetaLeftAsAlt", "\x1b[1;9D", X(155)}, {"CtrlAltHomeIsAltHome", "\x1b[1;7H", X(151)},
    {"OldXtermSs3CtrlRight", "\x1bO5C", X(116)}, {"CtrlPgUp", "\x1b[5;5~", X(132)}, {"CtrlEnd", "\x1b[1;5F", X(117)},
    {"ShiftDelIsDel", "\x1b[3;2~", X(83)}, {"ShiftF1", "\x1b[1;2P", X(84)}, {"CtrlF5", "\x1b[15;5~", X(98)},
    {"AltF12", "\x1b[24;3~", X(140)}, {"ShiftTabHasNoCtrl", "\x1b[1;5Z", X(15)}, {"ModifierOneIsNone", "\x1b[1;1B", X(80)},
    // Home and End in all their forms.
    {"HomeCsiH", "\x1b[H", X(71)}, {"EndCsiF", "\x1b[F", X(79)}, {"EndCsiK", "\x1b[K", X(79)},
    {"HomeTilde1", "\x1b[1~", X(71)}, {"EndTilde4", "\x1b[4~", X(79)}, {"HomeTilde7", "\x1b[7~", X(71)},
    {"EndTilde8", "\x1b[8~", X(79)}, {"HomeSs3", "\x1bOH", X(71)}, {"EndSs3", "\x1bOF", X(79)},
    // Insert, Delete, PgUp, PgDn, and SyncTERM's.
    {"Insert", "\x1b[2~", X(82)}, {"Delete", "\x1b[3~", X(83)}, {"PgUp", "\x1b[5~", X(73)},
    {"PgDn", "\x1b[6~", X(81)}, {"SyncTermInsert", "\x1b[@", X(82)}, {"SyncTermPgUp", "\x1b[V", X(73)},
    {"SyncTermPgDn", "\x1b[U", X(81)}, {"ShiftTab", "\x1b[Z", X(15)},
    // F1 to F12.
    {"F1Ss3", "\x1bOP", X(59)}, {"F2Ss3", "\x1bOQ", X(60)}, {"F3Ss3", "\x1bOR", X(61)}, {"F4Ss3", "\x1bOS", X(62)},
    {"F1Csi", "\x1b[P", X(59)}, {"F2Csi", "\x1b[Q", X(60)}, {"F3Csi", "\x1b[R", X(61)}, {"F4Csi", "\x1b[S", X(62)},
    {"F1", "\x1b[11~", X(59)}, {"F2", "\x1b[12~", X(60)}, {"F3", "\x1b[13~", X(61)}, {"F4", "\x1b[14~", X(62)},
    {"F5", "\x1b[15~", X(63)}, {"F6", "\x1b[17~", X(64)}, {"F7", "\x1b[18~", X(65)}, {"F8", "\x1b[19~", X(66)},
    {"F9", "\x1b[20~", X(67)}, {"F10", "\x1b[21~", X(68)}, {"F11", "\x1b[23~", X(133)}, {"F12", "\x1b[24~", X(134)},
    {"ConsoleF1", "\x1b[[A", X(59)}, {"ConsoleF2", "\x1b[[B", X(60)}, {"ConsoleF3", "\x1b[[C", X(61)},
    {"ConsoleF4", "\x1b[[D", X(62)}, {"ConsoleF5", "\x1b[[E", X(63)},
    // Whole sequences no row knows: taken, nothing typed.
    {"UnnumberedTilde", "\x1b[16~", {}}, {"BigTilde", "\x1b[99~", {}}, {"CountedCursor", "\x1b[2A", {}},
    {"DeviceAttributes", "\x1b[?1;2c", {}}, {"Intermediate", "\x1b[0 q", {}}, {"UnknownSs3", "\x1bOx", {}},
    {"UnknownConsole", "\x1b[[Z", {}}, {"SgrMouse", "\x1b[<0;12;5M", {}}, {"SgrMouseRelease", "\x1b[<0;12;5m", {}},
    {"X10Mouse", "\x1b[M !!", {}}, {"X10MouseOfHighBytes", "\x1b[M\xff\x1b\x7f", {}},
    {"ThreeParameters", "\x1b[1;5;2C", {}}, {"ModifierTooLong", "\x1b[1;77777C", {}},
    // The rows that keep their meaning.
    {"EscAndALetter", "\x1bx", {27, 'x'}}, {"EscBracketNonSequenceByte", "\x1b[\x01", {27, '[', 1}},
    {"EscBracketHighByte", "\x1b[\x82", {27, '[', 0x82}}, {"EscOAndEnter", "\x1bO\r", {27, 'O', 13}},
    {"EscOAndControlKey", "\x1bO\x03", {27, 'O', 0, 81}},
    // An ESC before a sequence (Alt on some terminals): ESC, then the key.
    {"EscBeforeUp", "\x1b\x1b[A", {27, 0, 72}},
    // A sequence broken off by a byte it cannot hold: dropped, the byte decoded.
    {"BrokenByEnter", "\x1b[5\r", {13}}, {"BrokenByEsc", "\x1b[1;\x1b[A", X(72)}, {"Ss3BrokenByDel", "\x1bO5\x7f", X(83)},
    // Pasted text.
    {"Paste", "\x1b[200~hello\x1b[201~", {'h', 'e', 'l', 'l', 'o'}},
    {"PasteOfKeysAndLineEnds", "\x1b[200~a\x03\x1b[Ab\r\nc\nd\t\x1bx\x7f\x01\x1b[201~\x03",
     {'a', 'b', ' ', 'c', ' ', 'd', ' ', 'x', 0, 81}},
    {"PasteOfNul", std::string("\x1b[200~\0K\x1b[201~", 14), {'K'}},
};

class CallerSequences : public ConsoleTest, public ::testing::WithParamInterface<SequenceCase> {};

// Each sequence, then an "x": the sequence's keys and the x, nothing else.
TEST_P(CallerSequences, BecomeTheirPcKeysAndNothingElse) {
  StartCaller();
  host_.CallerTypes(GetParam().received + "x");
  std::vector<int> expected = GetParam().keys;
  expected.push_back('x');
  std::vector<int> read;
  for (std::size_t i = 0; i < expected.size(); ++i) read.push_back(ReadKey());
  EXPECT_EQ(read, expected);
  EXPECT_TRUE(comm::CallerKeysBuffered().empty());
  EXPECT_FALSE(KeyAvailable());
}

INSTANTIATE_TEST_SUITE_P(Table, CallerSequences, ::testing::ValuesIn(kSequences),
                         [](const auto& info) { return std::string(info.param.name); });

// A row added to the key table gets a case above.
TEST(CallerSequenceTable, EveryRowOfTheKeyTableHasACase) {
  for (const platform::KeySequenceRow& row : platform::KeySequenceRows()) {
    const std::string sequence = "\x1b" + std::string(row.afterEsc);
    const bool tested = std::any_of(std::begin(kSequences), std::end(kSequences), [&](const SequenceCase& c) {
      return c.received == sequence && c.keys == X(row.plain);
    });
    EXPECT_TRUE(tested) << row.afterEsc;
  }
}

class CallerKeyWaits : public ConsoleTest {};

TEST_F(CallerKeyWaits, EscOAloneIsEscAndOAfterTheShortWait) {
  StartCaller();
  host_.CallerTypes("\x1bO");
  host_.CallerBytesAt(500, "q");
  const uint64_t before = host_.ElapsedMs();
  EXPECT_EQ(ReadKey(), 27);
  EXPECT_EQ(ReadKey(), 'O');
  EXPECT_LE(host_.ElapsedMs() - before, 150u);
  EXPECT_EQ(ReadKey(), 'q');
}

TEST_F(CallerKeyWaits, EscPressedTwiceIsEscTwice) {
  StartCaller();
  host_.CallerTypes("\x1b\x1b");
  host_.CallerBytesAt(500, "q");
  EXPECT_EQ(ReadKey(), 27);
  EXPECT_EQ(ReadKey(), 27);
  EXPECT_LT(host_.ElapsedMs(), 500u);
  EXPECT_EQ(ReadKey(), 'q');
}

// The bytes of ESC [ after the third wait as the third does: until they come.
TEST_F(CallerKeyWaits, ALongerSequenceWaitsForItsLastByte) {
  StartCaller();
  host_.CallerTypes("\x1b[5");
  host_.CallerBytesAt(3000, "~");
  EXPECT_EQ(ReadKey(), 0);
  EXPECT_EQ(ReadKey(), 73);
  EXPECT_GE(host_.ElapsedMs(), 3000u);
}

TEST_F(CallerKeyWaits, OnlyTheWatchdogsEndTheWaitInsideASequence) {
  StartCaller();
  host_.CallerTypes("\x1b[1;5");
  host_.DropCarrierAt(2000);
  EXPECT_THROW(ReadKey(), DoorExit);
  EXPECT_GE(host_.ElapsedMs(), 2000u);
}

// The byte that broke a sequence off is read at once, not a tick later.
TEST_F(CallerKeyWaits, TheByteThatBrokeASequenceOffIsNotHeldUp) {
  StartCaller();
  host_.CallerTypes("\x1b[5\r");
  EXPECT_EQ(ReadKey(), 13);
  EXPECT_LT(host_.ElapsedMs(), 10u);
}

// A paste whose end never came is over after a quiet second: Enter ends
// the line again.
TEST_F(CallerKeyWaits, APasteWithoutItsEndIsOverWhenTheLineGoesQuiet) {
  StartCaller();
  host_.CallerTypes("\x1b[200~a\r");
  EXPECT_EQ(ReadKey(), 'a');
  EXPECT_EQ(ReadKey(), ' ');
  host_.CallerBytesAt(3000, "\r");
  EXPECT_EQ(ReadKey(), 13);
}

// A sequence that never ends is given up at the bound: the bytes past it
// are typing again, so a caller cannot make the decoder keep any more.
TEST_F(CallerKeyWaits, ASequenceIsBoundedInLength) {
  StartCaller();
  const std::size_t kept = platform::EscapeSequence::kLongest;
  host_.CallerTypes("\x1b[" + std::string(kept + 5, '1') + "~x");
  // "[" and kLongest - 1 digits are kept, the next digit gives it up.
  std::vector<int> expected(5 + 1, '1');
  expected.back() = '~';
  expected.push_back('x');
  std::vector<int> read;
  for (std::size_t i = 0; i < expected.size(); ++i) read.push_back(ReadKey());
  EXPECT_EQ(read, expected);
  EXPECT_FALSE(KeyAvailable());
}

// A paste that has not ended keeps its keys text across polls while its
// bytes come close together, and a new call starts with no paste under way.
TEST_F(CallerKeyWaits, APasteLastsUntilItsEndAndNotIntoTheNextCall) {
  StartCaller();
  host_.CallerTypes("\x1b[200~a");
  EXPECT_EQ(ReadKey(), 'a');
  host_.CallerBytesAt(300, "\x03");
  host_.CallerBytesAt(600, "b");
  EXPECT_EQ(ReadKey(), 'b');
  comm::ResetKeyInput();
  host_.CallerTypes("\x03");
  EXPECT_EQ(ReadKey(), 0);
  EXPECT_EQ(ReadKey(), 81);
}

}  // namespace
