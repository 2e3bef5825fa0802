// The output language: backquote codes, the control characters, the system
// and caller codes and the BBS files they read.
#include "comm/terminal.h"
#include "core/clock_text.h"
#include "sysop/control_codes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "comm/fossil_port.h"
#include "comm/key_input.h"
#include "core/door_exit.h"
#include "services/date_format.h"
#include "services/language.h"
#include "support/door_screen_fixture.h"
#include "util/text_utils.h"
#include "sysop/control_code_state.h"
#include "services/display_file.h"

using namespace qova::rt;

namespace {

using screentest::DoorScreenTest;
using screentest::Esc;

constexpr char kF = 6, kK = 11, kX = 24;

class ControlCodes : public DoorScreenTest {
 protected:
  ControlCodes() { Start(Emulation::kAnsi); }

  // The caller's terminal kind on a local call: nothing goes to a port.
  void Start(Emulation emu) {
    StartCaller(emu);
    door.localOnly = true;
  }
  // A caller on COM1; false (the test skips) while the port has no carrier.
  bool StartRemote(Emulation emu) {
    StartCaller(emu);
    return CarrierPresent();
  }

  // The texts the filter returns for each byte of in, joined.
  std::string Feed(const std::string& in) {
    std::string out;
    for (char c : in) out += ControlCodeFilter(static_cast<uint8_t>(c)).str();
    return out;
  }
  void Put(const std::filesystem::path& p, const std::string& bytes) {
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
  }
  std::string At(int col, int row, int n) { return Row(row).substr(col - 1, n); }
  bool FilterIdle() const {
    const auto& s = sysop::ControlCodeStateForTest();
    return s.codeBuffer.empty() && !s.systemCodePending && !s.callerCodePending && !s.colourCollector.armed &&
           !s.promptCollector.armed && !s.fileNameCollector.armed && !s.commandCollector.armed;
  }
};

TEST_F(ControlCodes, BackquoteCodesShownOrActedOn) {
  const struct { const char* in; const char* shown; uint8_t attr; } cases[] = {
      {"`F14:Hello", "Hello", 0x0E},
      {"`f14:Hello", "Hello", 0x0E},
      {"``", "`", 0x07},
      {"a``b", "a`b", 0x07},
      {"`5", "`5", 0x07},
      {"`Q", "`Q", 0x07},
      {"`qx", "`qx", 0x07},
      {"`A1x", "`A1x", 0x07},  // a letter may not follow the number
      {"`AB:", "`AB:", 0x07},
      {"`:", "`:", 0x07},
      {"`-3", "`-3", 0x07},
      {"`F`", "`F`", 0x07},
      {"`B1:", "", 0x17},
      {"`H:", "", 0x0F},
      {"`F14:`L:", "", 0x06},
      {"`C:Mid", "Mid", 0x07},  // centring is the console's
      {"`F1\x0bO", "`F1\x0bO", 0x07},  // a ^K ends the open code and is shown itself
      {"`F1\x06" "A", "`F1\x06" "A", 0x07},
      {"`F1 x", "`F1 x", 0x07},
      {"`Fabc", "`Fabc", 0x07},
      // The argument's value, its low byte used: beyond a byte, signed,
      // empty, not a number.
      {"`F270:", "", 0x0E},
      {"`F+14:", "", 0x0E},
      {"`F-2:", "", 0x8E},
      {"`F:", "", 0x00},
      {"`B1,2:", "", 0x07},
      {"`F0012:", "", 0x0C},
  };
  for (const auto& c : cases) {
    sysop::ControlCodeStateForTest() = {};
    comm::SetLocalAttr(7);
    comm::NoteCallerAttr(7);
    EXPECT_EQ(Esc(Feed(c.in)), Esc(c.shown)) << c.in;
    EXPECT_EQ(comm::LocalAttr(), c.attr) << c.in;
    EXPECT_TRUE(FilterIdle()) << c.in;
  }
}

TEST_F(ControlCodes, CodeSplitAcrossWritesCompletesLater) {
  EXPECT_EQ(Feed("`F1"), "");
  EXPECT_EQ(Feed("2:x"), "x");
  EXPECT_EQ(comm::LocalAttr(), 0x0C);
}

TEST_F(ControlCodes, OverlongCodeKeepsItsFirstTenCharacters) {
  // The eleventh character and beyond are dropped; the code stays open.
  EXPECT_EQ(Feed("`F000000000000000000001"), "");
  EXPECT_LE(sysop::ControlCodeStateForTest().codeBuffer.size(), 10u);
  EXPECT_EQ(Feed("q"), "`F00000000q");
}

TEST_F(ControlCodes, CodeAChangesNothingForAPlainCaller) {
  const struct { Emulation emu; uint8_t attr; } cases[] = {
      {Emulation::kPlain, 0x07},
      {Emulation::kAnsi, 30},
      {Emulation::kAvatar, 30},
  };
  for (const auto& c : cases) {
    Start(c.emu);
    EXPECT_EQ(Feed("`A30:"), "");
    EXPECT_EQ(comm::LocalAttr(), c.attr) << int(c.emu);
  }
  ASSERT_TRUE(StartRemote(Emulation::kPlain)) << "the caller's line is up (carrier, SendChar)";
  host_.ClearSent();
  Feed("`A30:");
  EXPECT_EQ(host_.Sent(), "");
}

TEST_F(ControlCodes, CodeFColoursLocallyForEveryCallerAndSendsOnlyToAnsiAndAvatar) {
  for (Emulation emu : {Emulation::kPlain, Emulation::kAnsi, Emulation::kAvatar}) {
    Start(emu);
    Feed("`F3:");
    EXPECT_EQ(comm::LocalAttr(), 0x03) << int(emu);
  }
  for (Emulation emu : {Emulation::kPlain, Emulation::kAnsi, Emulation::kAvatar}) {
    ASSERT_TRUE(StartRemote(emu)) << "the caller's line is up (carrier, SendChar)";
    host_.ClearSent();
    Feed("`F3:");
    EXPECT_EQ(host_.Sent().empty(), emu == Emulation::kPlain) << int(emu);
  }
}

TEST_F(ControlCodes, CursorCodes) {
  const struct { int col, row; const char* code; int wantCol, wantRow; } cases[] = {
      {10, 5, "`X+5:", 15, 5},
      {10, 5, "`X-99:", 1, 5},
      {10, 5, "`x20:", 20, 5},
      {10, 5, "`X0:", 1, 5},
      {10, 5, "`Y+2:", 10, 7},
      {10, 5, "`Y-9:", 10, 1},
      {10, 5, "`G-2,+1:", 8, 6},
      {30, 12, "`G10,5:", 10, 5},
      {30, 12, "`G0,0:", 1, 1},
      {30, 12, "`G+0,-20:", 30, 1},
      {30, 12, "`G5:", 30, 12},  // no comma: nothing
      {30, 12, "`G:", 30, 12},
  };
  for (const auto& c : cases) {
    PlaceCursor(c.col, c.row);
    EXPECT_EQ(Feed(c.code), "") << c.code;
    EXPECT_EQ(Scr().CursorCol(), c.wantCol) << c.code;
    EXPECT_EQ(Scr().CursorRow(), c.wantRow) << c.code;
  }
}

TEST_F(ControlCodes, RepeatCodeDrawsTheCharacter) {
  PlaceCursor(1, 3);
  EXPECT_EQ(Feed("`D196,10:"), "");
  EXPECT_EQ(At(1, 3, 11), std::string(10, '\xC4') + " ");
  // Without a comma it draws nothing.
  PlaceCursor(1, 4);
  Feed("`D196:");
  EXPECT_EQ(At(1, 4, 3), "   ");
}

TEST_F(ControlCodes, ClearCodes) {
  Write(PString("ABCDEFGH"));
  PlaceCursor(4, 1);
  Feed("`E:");
  EXPECT_EQ(At(1, 1, 8), "ABC     ");
  Write(PString("xyz"));
  PlaceCursor(2, 1);
  Feed("\x0b\\");
  EXPECT_EQ(At(1, 1, 8), "A       ");
  Feed("`S:");
  EXPECT_EQ(RowTrimmed(1), "");
}

TEST_F(ControlCodes, SystemCodes) {
  auto& ei = door.exitInfo;
  ei.Set(exitinfo::timeLimit, 37);
  ei.Set(exitinfo::elapsed, 12);
  ei.Set(exitinfo::baud, 28800);
  ei.Set(exitinfo::totalCalls, 123456);
  ei.Set(exitinfo::lastCaller, PString("Ann Other"));
  ei.Set(exitinfo::msgArea, 4);
  ei.Set(exitinfo::fileArea, 9);
  ei.Set(exitinfo::shownCount, 2);
  ei.Set(exitinfo::eventStartTime, PString("23:30"));
  door.nodeNumber = 3;
  const struct { char sel; std::string want; } cases[] = {
      {'O', "37"}, {'o', "37"}, {'W', "03"}, {'N', "00"}, {'P', "00"}, {'M', "12"},
      {'R', "28800"}, {'A', "123456"}, {'B', "Ann Other"}, {'1', "4"}, {'2', "9"}, {'F', "2"},
      {'V', "23:30"}, {'G', "Wednesday"}, {'S', "Wed"}, {'I', "12:00"},
      {'H', "0"}, {'C', "0"}, {'D', "0"}, {'E', "0"},  // no USERS.BBS, no MSGINFO.BBS
      {'Z', ""}, {'#', ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Feed(std::string{kK, c.sel}), c.want) << c.sel;
    EXPECT_TRUE(FilterIdle()) << c.sel;
  }
  EXPECT_EQ(Feed(std::string{kK, 'J'}), FormatDate(DateString(), 0).str());
  // A pending code lasts one character: the one after it is ordinary text.
  EXPECT_EQ(Feed(std::string{kK, '?', 'x'}), "x");
}

TEST_F(ControlCodes, MessageBaseFiles) {
  const auto base = root_ / "msgbase";
  door.config.Set(config::msgBasePath, PString(base.string()));
  // Lowest 5, highest 900, total 812.
  Put(base / "MSGINFO.BBS", std::string("\x05\x00\x84\x03\x2c\x03", 6));
  Put(base / "USERS.BBS", std::string(3 * 1016 + 100, 'u'));
  EXPECT_EQ(Feed(std::string{kK, 'D'}), "5");
  EXPECT_EQ(Feed(std::string{kK, 'E'}), "900");
  EXPECT_EQ(Feed(std::string{kK, 'C'}), "812");
  EXPECT_EQ(Feed(std::string{kK, 'H'}), "3");
  // A record shorter than its six bytes is a fatal read error.
  Put(base / "MSGINFO.BBS", std::string("\x05\x00\x84\x03", 4));
  try {
    Feed(std::string{kK, 'C'});
    ADD_FAILURE() << "a short MSGINFO.BBS must be fatal";
  } catch (const RuntimeError& e) {
    EXPECT_EQ(e.number, 100);
  }
}

TEST_F(ControlCodes, HangUpCode) {
  door.localOnly = true;
  EXPECT_EQ(Feed(std::string{kK, 'X'}), "");
  EXPECT_EQ(host_.DtrLowered(), 0);
  ASSERT_TRUE(StartRemote(Emulation::kAnsi)) << "the caller's line is up (carrier, SetDtr)";
  EXPECT_EQ(Feed(std::string{kK, 'X'}), "");
  EXPECT_EQ(host_.DtrLowered(), 1);
}

TEST_F(ControlCodes, CallerCodes) {
  auto& ei = door.exitInfo;
  ei.Set(exitinfo::userName, PString("John Smith"));
  ei.Set(exitinfo::location, PString("Leeds"));
  ei.Set(exitinfo::handle, PString("JS"));
  ei.Set(exitinfo::downloads, 10);
  ei.Set(exitinfo::uploads, 4);
  ei.Set(exitinfo::downloadsK, 100);
  ei.Set(exitinfo::uploadsK, 9);
  ei.Set(exitinfo::security, 20);
  ei.Set(exitinfo::credit, -5);
  ei.Set(exitinfo::attribute, 0x08);
  ei.Set(exitinfo::attribute2, 0x81);
  ei.Raw()[exitinfo::flags.offset] = 0x05;
  ei.Raw()[exitinfo::flags.offset + 3] = 0x80;
  ei.Set(exitinfo::sex, 1);
  ei.Set(exitinfo::dateFormat, 1);
  ei.Set(exitinfo::screenLength, 24);
  ei.Set(exitinfo::defaultProtocol, 'Z');
  ei.Set(exitinfo::fileGroup, 7);
  const struct { char sel; std::string want; } cases[] = {
      {'A', "John Smith"}, {'a', "John Smith"}, {'W', "John"}, {'B', "Leeds"}, {'3', "JS"},
      {'C', "Unknown"}, {'?', "2"}, {'@', "10"}, {'Q', "4"}, {'S', "10"}, {'O', "20"},
      {'L', "0"},  // negative numbers show as 0
      {'X', "ON "}, {'Y', "OFF"}, {'8', "OFF"}, {'2', "ON "}, {'(', "ON "},
      {'H', "X-X-----"}, {'K', "-------X"}, {'\'', "Male"}, {'<', "DD-MM-YY"},
      {'=', "OFF"}, {'>', "Nobody"}, {'V', "24"}, {'!', "Z"}, {'*', "7"},
      {'^', ""}, {'#', ""},  // not a code; no group file
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Feed(std::string{kF, c.sel}), c.want) << c.sel;
    EXPECT_TRUE(FilterIdle()) << c.sel;
  }
  ei.Set(exitinfo::userName, PString("Cher"));
  ei.Set(exitinfo::forwardTo, PString("Sysop"));
  EXPECT_EQ(Feed(std::string{kF, 'W'}), "Cher");
  EXPECT_EQ(Feed(std::string{kF, '='}), "ON ");
  EXPECT_EQ(Feed(std::string{kF, '>'}), "Sysop");
  ei.Set(exitinfo::lastDate, PString("03-06-96"));
  EXPECT_EQ(Feed(std::string{kF, 'F'}), FormatDate(PString("03-06-96"), 0).str());
}

TEST_F(ControlCodes, RatiosWithoutUploads) {
  auto& ei = door.exitInfo;
  ei.Set(exitinfo::downloads, 10);
  const struct { int32_t uploads; std::string want; } cases[] = {
      {0, "10"},
      {-1, "10"},  // the divisor would be 0: counted as 1
      {-2, "0"},   // a negative quotient shows as 0
      {2147483647, "0"},
  };
  for (const auto& c : cases) {
    ei.Set(exitinfo::uploads, c.uploads);
    EXPECT_EQ(Feed(std::string{kF, '?'}), c.want) << c.uploads;
  }
  ei.Set(exitinfo::downloads, INT32_MIN);
  ei.Set(exitinfo::uploads, -2);  // INT32_MIN div -1 does not fit 32 bits
  EXPECT_EQ(Feed(std::string{kF, '?'}), "2147483647");
}

TEST_F(ControlCodes, GroupNames) {
  // Record g - 1 of 153 bytes, the name at offset 2.
  auto groupFile = [](std::initializer_list<std::string> names) {
    std::string bytes;
    for (const std::string& n : names) {
      std::string rec(153, '\0');
      rec[2] = static_cast<char>(n.size());
      rec.replace(3, n.size(), n);
      bytes += rec;
    }
    return bytes;
  };
  door.startDirSlash = PString((root_ / "start").string() + "/");
  door.raPath = PString((root_ / "ra").string() + "/");
  Put(root_ / "start" / "FGROUPS.RA", groupFile({"Games", "Utilities"}));
  Put(root_ / "ra" / "MGROUPS.RA", groupFile({"Local", "Fidonet"}));
  const struct { char sel; uint16_t group; std::string want; } cases[] = {
      {'#', 2, "Utilities"},
      {'#', 1, "Games"},
      {'#', 3, ""},  // past the end
      {'#', 0, ""},  // group 0 asks for record 65535
      {')', 2, "Fidonet"},  // only in the Remote Access directory
  };
  for (const auto& c : cases) {
    door.exitInfo.Set(exitinfo::fileGroup, c.group);
    door.exitInfo.Set(exitinfo::msgGroup, c.group);
    EXPECT_EQ(Feed(std::string{kF, c.sel}), c.want) << c.sel << c.group;
  }
}

TEST_F(ControlCodes, PromptCodeCompletesOnItsThirdDigit) {
  EXPECT_EQ(Feed("\x0b]06"), "");
  EXPECT_TRUE(sysop::ControlCodeStateForTest().promptCollector.armed);
  EXPECT_EQ(Feed("5"), GetPrompt(65).str());
  EXPECT_FALSE(sysop::ControlCodeStateForTest().promptCollector.armed);
  // A backquote code inside the digits is acted on; control characters are collected.
  EXPECT_EQ(Feed("\x0b]0`F14:65"), GetPrompt(65).str());
  EXPECT_EQ(comm::LocalAttr(), 0x0E);
  EXPECT_EQ(Feed("\x0b]\x0bO1x"), "x");  // not a number: prompt 0, which has no text
  EXPECT_TRUE(FilterIdle());
}

TEST_F(ControlCodes, ColourCodeSetsTheAttributeForEveryCaller) {
  for (Emulation emu : {Emulation::kPlain, Emulation::kAnsi, Emulation::kAvatar}) {
    Start(emu);
    EXPECT_EQ(Feed("\x0b[1f"), "");
    EXPECT_EQ(comm::LocalAttr(), 0x1F) << int(emu);
    EXPECT_TRUE(FilterIdle());
  }
}

TEST_F(ControlCodes, CommandCode) {
  door.startDir = PString(root_.string());
  door.startDirSlash = PString(root_.string() + "/");
  // A child program gets the caller's record written and reads it back.
  door.exitInfoPath = PString((root_ / "EXITINFO.BBS").string());
  door.exitInfoLoaded = true;
  Put(root_ / "EXITINFO.BBS", std::string(door.exitInfo.Raw().begin(), door.exitInfo.Raw().end()));
  door.config.Set(config::commandCodesAllowed, false);
  EXPECT_EQ(Feed(std::string{kX} + "DIR|"), "DIR|");
  EXPECT_TRUE(host_.Children().empty());

  door.config.Set(config::commandCodesAllowed, true);
  Write(PString("Before"));
  std::string seenRow1;
  host_.onChild = [&](const platform::ChildCommand&) {
    seenRow1 = RowTrimmed(1);  // the local screen is cleared for the child
    return true;
  };
  EXPECT_EQ(Feed(std::string{kX} + "DIR \x0b" "O|"), "");
  ASSERT_EQ(host_.Children().size(), 1u);
  EXPECT_EQ(host_.Children()[0].program, "DIR");
  EXPECT_EQ(seenRow1, "");
  EXPECT_EQ(RowTrimmed(1), "Before");  // and restored afterwards
  EXPECT_TRUE(FilterIdle());
}

TEST_F(ControlCodes, CollectorsStopAtTheirLimits) {
  Feed("\x0b!" + std::string(200, 'n'));
  EXPECT_EQ(sysop::ControlCodeStateForTest().fileNameCollector.text.size(), 80u);
  EXPECT_EQ(Feed("|"), "");  // no such file: nothing shown
  EXPECT_TRUE(FilterIdle());
  door.config.Set(config::commandCodesAllowed, true);
  Feed(std::string{kX} + std::string(300, 'c'));
  EXPECT_EQ(sysop::ControlCodeStateForTest().commandCollector.text.size(), 80u);
}

TEST_F(ControlCodes, FileCodeShowsTheFile) {
  Put(root_ / "HELLO.ASC", "from a file");
  door.ansi = false;
  Write(PString("[\x0b!HELLO|]"));
  EXPECT_EQ(RowTrimmed(1), "[from a file]");
  EXPECT_FALSE(DisplayInProgress());
}

TEST_F(ControlCodes, ControlCharacters) {
  EXPECT_EQ(Feed("\x1a"), "");
  EXPECT_EQ(Esc(Feed("\r\n\b\x1b\x02\x7f")), Esc("\r\n\b\x1b\x02\x7f"));

  // ^A waits for Enter from either side.
  host_.TypeLocal("ab\r");
  EXPECT_EQ(Feed("\x01"), "");
  EXPECT_FALSE(KeyAvailable());

  // ^W pauses for a second.
  uint64_t before = host_.ElapsedMs();
  EXPECT_EQ(Feed("\x17"), "");
  EXPECT_GE(host_.ElapsedMs() - before, 900u);

  // ^G rings the caller's bell, not the local one.
  ASSERT_TRUE(StartRemote(Emulation::kAnsi)) << "the caller's line is up (carrier, SendChar)";
  host_.ClearSent();
  EXPECT_EQ(Feed("\x07"), "");
  EXPECT_EQ(Scr().Bells(), 0u);
  EXPECT_EQ(host_.Sent(), "\x07");
}

// Text another caller composed: its data, prompt, file, hang-up and command
// codes stand for nothing (the text after them shows as it stands), also
// when a centred line is measured; colours and clearing to the line's end
// still act.
TEST_F(ControlCodes, CallerTextKeepsOnlyColoursAndDisplayCodes) {
  door.exitInfo.Set(exitinfo::timeLimit, 42);
  door.exitInfo.Set(exitinfo::userName, PString("Ann"));
  door.config.Set(config::commandCodesAllowed, true);
  sysop::ControlCodeStateForTest().callerText = true;
  const struct {
    const char* what;
    std::string in, out;
  } cases[] = {
      {"caller data", std::string{kF, 'A', '|', kF, '$'}, "|"},
      {"system data", std::string{kK, 'O', kK, 'B', kK, 'W'}, ""},
      {"prompt", std::string{kK, ']'} + "065", "065"},
      {"file", std::string{kK, '!'} + "/etc/passwd|", "/etc/passwd|"},
      {"command", std::string{kX} + "id|", "id|"},
      {"hang-up", std::string{kK, 'X'} + "on", "on"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Feed(c.in), c.out) << c.what;
    EXPECT_TRUE(FilterIdle()) << c.what;
  }
  EXPECT_EQ(host_.DtrLowered(), 0);
  EXPECT_EQ(MeasureControlCode(kK, 'o').str(), "");
  EXPECT_EQ(MeasureControlCode(kF, 'A').str(), "");
  // Colours stay: ^K [ and code F.
  EXPECT_EQ(Feed(std::string{kK, '['} + "1f"), "");
  EXPECT_EQ(comm::LocalAttr(), 0x1F);
  EXPECT_EQ(Feed("`F14:"), "");
  EXPECT_EQ(comm::LocalAttr(), 0x1E);
  sysop::ControlCodeStateForTest().callerText = false;
  EXPECT_EQ(Feed(std::string{kF, 'A'}), "Ann");
}

TEST_F(ControlCodes, MeasuringHasNoEffects) {
  door.exitInfo.Set(exitinfo::timeLimit, 42);
  door.exitInfo.Set(exitinfo::userName, PString("Ann"));
  EXPECT_EQ(MeasureControlCode(kK, 'o').str(), "42");
  EXPECT_EQ(MeasureControlCode(kF, 'A').str(), "Ann");
  for (char sel : {'X', '[', ']', '!', '\\'}) EXPECT_EQ(MeasureControlCode(kK, sel).str(), "") << sel;
  EXPECT_EQ(host_.DtrLowered(), 0);
  EXPECT_TRUE(FilterIdle());

  // The same through the filter with the measuring flag; an open code stays open.
  Feed("`F1");
  sysop::ControlCodeStateForTest().measuring = true;
  EXPECT_EQ(Feed(std::string{kK, '!', kF, 'A', 'x'}), "Annx");
  sysop::ControlCodeStateForTest().measuring = false;
  EXPECT_FALSE(sysop::ControlCodeStateForTest().fileNameCollector.armed);
  EXPECT_EQ(Feed("4:"), "");
  EXPECT_EQ(comm::LocalAttr(), 14);
}

TEST_F(ControlCodes, CentredLineWithCodesThatAct) {
  // The console measures the ^K codes of a centred line before showing it;
  // the colour code must act once and the text after it must show.
  Write(PString("`C:\x0b[1FTitle\r\n"));
  EXPECT_EQ(comm::LocalAttr(), 0x1F);
  EXPECT_TRUE(FilterIdle());
  // The measure counts "1F" (the colour code's digits are not ^F or ^K
  // codes): 7 characters, column 41 - 7 div 2 = 38.
  EXPECT_EQ(RowTrimmed(1), std::string(37, ' ') + "Title");
}

}  // namespace
