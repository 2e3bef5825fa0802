// The whole rumour door on the fake host, started by the BBS for a local
// call: the keys the sysop types, RUMOUR.DAT before and after, the exit code
// and the local screen.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "app/rumour_door.h"
#include "app/rumour_screens.h"
#include "door/door_hooks.h"
#include "door/exit_handler.h"
#include "support/bbs_fixture.h"

using namespace qova::rt;
using namespace rumour;

namespace {

const std::string kRight = std::string("\0M", 2);
const std::string kLeft = std::string("\0K", 2);
const std::string kUp = std::string("\0H", 2);

class RumourFlow : public bbstest::BbsTest {
 protected:
  void SetUp() override {
    bbstree::TreeOptions o;
    o.statusPage = 10;  // no status line: the door has all 25 rows
    MakeTree(o);
  }

  std::string DatPath() const { return (root_ / "doors" / "rumour" / "RUMOUR.DAT").string(); }
  bool DatExists() const { return std::filesystem::exists(DatPath()); }

  // Keys typed one after another, a second apart, from two seconds on.
  void Type(const std::vector<std::string>& keys) {
    uint64_t at = host_.ElapsedMs() + 2000;
    for (const std::string& k : keys) {
      host_.LocalKeysAt(at, std::vector<uint8_t>(k.begin(), k.end()));
      at += 1000;
    }
  }
  int Run() { return RunDoorProgram(RunRumourDoor); }
  // Runs until the door has waited for a key for a while (the fake host
  // stops a wait that passes its limit), leaving the screen as it waits.
  void RunUntilWaiting(uint64_t limitMs) {
    host_.SetTimeLimitMs(limitMs);
    EXPECT_THROW(Run(), platform::FakeHostTimeout);
  }

  std::string Text(int col, int row, int n) const { return host_.RowText(row).substr(col - 1, n); }
  uint8_t Attr(int col, int row) { return host_.Console().Screen().At(col, row).attr; }
  void ExpectText(int col, int row, const std::string& text, uint8_t attr) {
    EXPECT_EQ(Text(col, row, static_cast<int>(text.size())), text) << col << "," << row;
    for (int i = 0; i < static_cast<int>(text.size()); ++i) {
      ASSERT_EQ(Attr(col + i, row), attr) << "attr at " << col + i << "," << row;
    }
  }
};

// Rumours as stored, their padding counted out by hand: (60 - length) div 2.
const std::string kNewOneStored = std::string(26, ' ') + "new one\r\n";
const std::string kZStored = std::string(29, ' ') + "z\r\n";
const std::string kAbcStored = std::string(28, ' ') + "abc\r\n";
std::string Lines(int from, int to) {
  std::string s;
  for (int i = from; i <= to; ++i) s += "line" + std::to_string(i) + "\r\n";
  return s;
}

TEST_F(RumourFlow, SavedRumoursGoToTheEndOfTheFile) {
  const std::string r60(60, 's'), r59(59, 't');
  const struct { const char* name; std::string before; std::vector<std::string> keys; std::string after; } cases[] = {
      {"first save", "", {"abc\r", "\r"}, std::string(28, ' ') + "abc\r\n"},
      {"60 characters", "", {r60 + "\r", "\r"}, r60 + "\r\n"},
      {"59 characters", "", {r59 + "\r", "\r"}, r59 + "\r\n"},
      {"1 character", "", {"x\r", "\r"}, std::string(29, ' ') + "x\r\n"},
      {"typed past 60", "", {r60 + "uvw\r", "\r"}, r60 + "\r\n"},
      {"3 lines", Lines(1, 3), {"new one\r", "\r"}, Lines(1, 3) + kNewOneStored},
      {"100 lines", Lines(1, 100), {"new one\r", "\r"}, Lines(2, 100) + kNewOneStored},
      {"150 lines", Lines(1, 150), {"new one\r", "\r"}, Lines(2, 100) + kNewOneStored},
      {"300-character line", std::string(300, 'L') + "\r\n", {"z\r", "\r"},
       std::string(255, 'L') + "\r\n" + kZStored},
      {"right, left, enter", "", {"abc\r", kRight, kLeft, "\r"}, kAbcStored},
      {"keys the selector ignores", "", {"abc\r", "x", "\x1b", "k", "m", kUp, "\r"}, kAbcStored},
      {"an upper-case K moves to SAVE", "", {"abc\r", kRight, "K", "\r"}, kAbcStored},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    host_.SetTimeLimitMs(host_.ElapsedMs() + 60000);
    std::filesystem::remove(DatPath());
    if (!c.before.empty()) bbstest::WriteFile(DatPath(), c.before);
    ResetDoor();
    Type(c.keys);
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(bbstest::ReadFile(DatPath()), c.after);
    // Only RUMOUR.DAT and the lock file the save leaves in the door's directory.
    EXPECT_EQ(e2e::LeftSaveFiles((root_ / "doors" / "rumour").string()), "");
  }
}

TEST_F(RumourFlow, AbortAndEmptyEntryLeaveTheFileAlone) {
  const struct { const char* name; std::vector<std::string> keys; } cases[] = {
      {"right arrow, enter, a key", {"abc\r", kRight, "\r", "q"}},
      {"upper-case M, enter, a key", {"abc\r", "M", "\r", "q"}},
      {"empty entry, a key", {"\r", "q"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    host_.SetTimeLimitMs(host_.ElapsedMs() + 60000);
    bbstest::WriteFile(DatPath(), Lines(1, 3));
    const auto stamp = std::filesystem::last_write_time(DatPath());
    ResetDoor();
    Type(c.keys);
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(bbstest::ReadFile(DatPath()), Lines(1, 3));
    EXPECT_EQ(std::filesystem::last_write_time(DatPath()), stamp);
  }
}

TEST_F(RumourFlow, FirstRunCreatesTheFileEvenWithoutASave) {
  Type({"\r", "q"});
  EXPECT_EQ(Run(), 0);
  ASSERT_TRUE(DatExists());
  EXPECT_EQ(bbstest::ReadFile(DatPath()), "");
}

TEST_F(RumourFlow, TitleScreenAsTheCallerTypes) {
  RunUntilWaiting(5000);
  // The pattern: groups of "Qel" in dark grey, light grey and white from the
  // home position to column 80 of row 23, rows 2 to 23 untouched by the title.
  const uint8_t colours[3] = {8, 7, 15};
  for (int row = 2; row <= 23; ++row) {
    if (row >= 4 && row <= 20) continue;  // banner and box rows checked below
    for (int col = 1; col <= (row == 23 ? 79 : 80); ++col) {
      const int i = (row - 1) * 80 + col - 1;
      ASSERT_EQ(host_.Console().Screen().At(col, row).ch, static_cast<uint8_t>("Qel"[i % 3])) << col << "," << row;
      ASSERT_EQ(Attr(col, row), colours[(i / 3) % 3]) << col << "," << row;
    }
  }
  EXPECT_EQ(host_.Console().Screen().At(80, 23), (platform::Cell{'Q', 8}));
  EXPECT_EQ(Text(1, 24, 80), std::string(80, ' '));

  ExpectText(1, 1, RumourTitle(), 4);
  ExpectText(17, 1, "  Coded By QuOrTaLiNe  ", 2);
  EXPECT_EQ(Text(40, 1, 3), "Qel");  // the pattern goes on behind the title line
  for (int k = 0; k < 8; ++k) ExpectText(16, 4 + k, BannerLine(k), 9);

  const std::string top = "\xC9\xC4\xC4\xB4" + std::string(14, ' ') + "\xC3" + std::string(42, '\xC4') + "\xBB";
  ExpectText(10, 18, top.substr(0, 5), 4);
  ExpectText(15, 18, "Enter Rumour", 10);
  ExpectText(27, 18, top.substr(17), 4);
  ExpectText(10, 19, "\xB3", 4);
  ExpectText(71, 19, "\xB3", 4);
  ExpectText(10, 20, "\xC8" + std::string(60, '\xC4') + "\xBC", 4);
  EXPECT_EQ(Text(11, 19, 60), std::string(60, ' '));
  EXPECT_EQ(host_.Console().Screen().CursorCol(), 11);
  EXPECT_EQ(host_.Console().Screen().CursorRow(), 19);
  EXPECT_EQ(host_.Console().Screen().CursorShape(), platform::kCursorHidden);
  ASSERT_TRUE(DatExists());  // read (and created) before the title screen
}

// The SAVE / ABORT selector after the keys typed: the chosen button in white
// on red, the other in bright white on black.
struct SelectorCase {
  const char* name;
  std::vector<std::string> keys;
  bool saveChosen;
};
void PrintTo(const SelectorCase& c, std::ostream* os) { *os << c.name; }

class RumourSelector : public RumourFlow, public ::testing::WithParamInterface<SelectorCase> {};

TEST_P(RumourSelector, ShowsTheChosenButton) {
  const SelectorCase& c = GetParam();
  Type(c.keys);
  RunUntilWaiting(5000);
  ExpectText(15, 18, "Save Rumour", 10);
  ExpectText(32, 19, " SAVE ", c.saveChosen ? 0x47 : 0x0F);
  ExpectText(42, 19, " ABORT ", c.saveChosen ? 0x0F : 0x47);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, RumourSelector,
    ::testing::Values(SelectorCase{"SaveAtFirst", {"abc\r"}, true},
                      SelectorCase{"RightArrowChoosesAbort", {"abc\r", kRight}, false},
                      SelectorCase{"LeftArrowChoosesSaveAgain", {"abc\r", kRight, kLeft}, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RumourFlow, EmptyEntryShowsTheAbortBoxAndWaits) {
  Type({"\r"});
  RunUntilWaiting(5000);
  ExpectText(15, 18, "   Abort    ", 10);
  const std::string message = "No Rumour was Entered";
  // 21 characters centred on 80 columns: 30 blanks to the left, 29 to the right.
  EXPECT_EQ(Text(31, 19, static_cast<int>(message.size())), message);
  EXPECT_EQ(Attr(31, 19), 9);
}

TEST_F(RumourFlow, AbortShowsSavedAborted) {
  Type({"abc\r", kRight, "\r"});
  RunUntilWaiting(6000);
  ExpectText(15, 18, "   Abort    ", 10);
  ExpectText(41 - 13 / 2, 19, "Saved Aborted", 9);  // centred on the row
}

TEST_F(RumourFlow, CreditsAndTheCursorBackAtTheEnd) {
  Type({"abc\r", "\r"});
  const uint64_t start = host_.ElapsedMs();
  EXPECT_EQ(Run(), 0);
  ExpectText(1, 1, RumourTitle(), 4);
  ExpectText(20, 1, "Coded By QuOrTaLiNe ", 2);
  ExpectText(1, 2, "Another Qel Production", 7);
  EXPECT_EQ(Text(1, 3, 80), std::string(80, ' '));
  EXPECT_EQ(host_.Console().Screen().CursorShape(), platform::kCursorNormal);
  // Three credit lines of 600 + 2 x 50 ms and the closing second, after the keys.
  EXPECT_GE(host_.ElapsedMs() - start, 3000u + 3 * 700 + 1000 - 200);
}

}  // namespace
