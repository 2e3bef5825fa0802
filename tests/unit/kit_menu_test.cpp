// The menus (qova/widgets.h): a hot-key menu from a display file, and the
// lightbar menu on a screen and as a plain caller's numbered list, judged
// by what the caller's terminal shows.
#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "qova/door.h"
#include "qova/test.h"
#include "qova/widgets.h"
#include "support/caller_lines.h"

namespace {

using qova::Emulation;
using qova::ExtendedKey;
using qova::LightbarOptions;
using qova::test::CallerScreen;
using qova::test::TestBbs;

// Written in binary so that the escape codes and "\r\n" of a display file stay as given, and
// closed when the statement ends, before the door opens it.
void WriteDoorFile(const TestBbs& bbs, const std::string& name, const std::string& text) {
  std::ofstream(bbs.DoorDirectory() + name, std::ios::binary) << text;
}

// ---- ShowMenuFile ------------------------------------------------------------

TEST(ShowMenuFile, ShowsTheFileThenTakesAKeyOfTheSet) {
  struct Case {
    const char* name;
    std::string typed;  // one key every 300 ms from 1000 ms on
    bool ignoreCase;
    unsigned char want;
  };
  // The key returned is the one from the set, so "q" gives 'Q' when case is ignored. When case
  // counts, "qyQ" drops the first two. In the last case ESC, "[" and "A" together are the Up key
  // and must not be taken for three keys, or an ESC, before the Y.
  const Case cases[] = {
      {"a key of the set", "xN", true, 'N'},
      {"lower case counts when case does not", "xq", true, 'Q'},
      {"lower case ignored when case counts", "qyQ", false, 'Q'},
      {"extended keys ignored", "\x1b[AY", true, 'Y'},
  };
  for (const Case& c : cases) {
    TestBbs bbs;
    // The menu is asked for as MAINMENU, without the extension. The code 1;33 is bright yellow,
    // which the screen check below reads as colour 14.
    WriteDoorFile(bbs, "MAINMENU.ANS", "\x1b[1;33m(Y)es (N)o (Q)uit\r\n");
    std::uint64_t at = 1000;
    // The time is raised before it is used, so the first key comes at 1100 ms and each further one
    // 100 ms later.
    for (const char ch : c.typed) bbs.CallerTypesAt(at += 100, std::string(1, ch));
    // 0 is not in the set, so a call that chose nothing can't pass as a choice.
    unsigned char chosen = 0;
    ASSERT_EQ(bbs.Run([&] {
      qova::StartDoor();
      qova::ClearScreen();
      chosen = qova::ShowMenuFile("MAINMENU", "YNQ", c.ignoreCase);
    }), 0) << c.name;
    EXPECT_EQ(chosen, c.want) << c.name;
    const CallerScreen screen = bbs.Screen();
    EXPECT_EQ(screen.Find("(Y)es (N)o (Q)uit"), (CallerScreen::Place{1, 1})) << c.name;
    EXPECT_EQ(screen.Cell(1, 1).foreground, 14) << c.name;  // the file's own colour codes acted on
  }
}

// A key of the set typed before the file is through stops the display and
// is the choice; a missing file still waits for the key.
TEST(ShowMenuFile, AKeyStopsTheDisplayAndAMissingFileStillAsks) {
  {
    TestBbs bbs({.emulation = Emulation::Plain});
    std::string menu;
    for (int i = 1; i <= 200; ++i) menu += "menu line " + std::to_string(i) + "\r\n";
    WriteDoorFile(bbs, "MAINMENU.ASC", menu);
    // Both keys arrive during the pause of 1000 ms and are waiting when the display starts. The
    // "x" is not in the set and must not be taken as the choice; the "q" behind it is.
    bbs.CallerTypesAt(100, "x");
    bbs.CallerTypesAt(200, "q");
    unsigned char chosen = 0;
    ASSERT_EQ(bbs.Run([&] {
      qova::StartDoor();
      qova::Pause(1000);
      chosen = qova::ShowMenuFile("MAINMENU", "YNQ");
    }), 0);
    EXPECT_EQ(chosen, 'Q');
    EXPECT_EQ(bbs.CallerReceived().find("menu line 200"), std::string::npos);
  }
  {
    TestBbs bbs;
    bbs.CallerTypesAt(1000, "n");
    unsigned char chosen = 0;
    ASSERT_EQ(bbs.Run([&] {
      qova::StartDoor();
      // Without a file there is nothing to show, yet the read for the key takes place and "n"
      // gives 'N'.
      chosen = qova::ShowMenuFile("NOSUCHMENU", "YN");
    }), 0);
    EXPECT_EQ(chosen, 'N');
  }
}

// ---- LightbarMenu on a screen ----------------------------------------------------

const LightbarOptions kThree{
    .items = {{" Save ", 'S'}, {" Load ", 'L'}, {" Quit ", 'Q'}}, .column = 30, .row = 10, .width = 8};

// The row (10 to 12) of the lit item on screen, 0 when none or more than one.
int LitRow(const CallerScreen& screen) {
  int lit = 0;
  for (int row = 10; row <= 12; ++row) {
    // Background 1 at the items' first column marks the lit one.
    if (screen.Cell(30, row).background != 1) continue;
    // Two lit items mean that an old bar was not cleared. Returning 0, which is no item's row,
    // makes the comparison fail.
    if (lit != 0) return 0;
    lit = row;
  }
  return lit;
}

class LightbarOnScreen : public testing::TestWithParam<caller_lines::Line> {};

TEST_P(LightbarOnScreen, KeysMoveTheBarAndChoose) {
  struct Case {
    const char* name;
    // The entries are dereferenced without a check when the keys are scheduled, so each one listed
    // has to hold a key.
    std::vector<std::optional<ExtendedKey>> moves;  // nothing: the typed key below
    std::string typed;                              // typed after the moves
    bool escapeCancels;
    std::optional<int> want;
    // This has one entry more than moves, as the first one is the state before any key.
    std::vector<int> litRows;  // the lit row after the first drawing and each move
  };
  // Rows 10, 11 and 12 hold the items 0, 1 and 2. The bar wraps at both ends: Down from row 12
  // leads to 10 and Up from 10 to 12. A hot key chooses without Enter and in either case, so "l"
  // gives item 1 with no move before it.
  const Case cases[] = {
      {"Down twice, Enter", {ExtendedKey::Down, ExtendedKey::Down}, "\r", true, 2, {10, 11, 12}},
      {"Right goes down too, Down wraps to the first", {ExtendedKey::Right, ExtendedKey::Right, ExtendedKey::Down},
       "\r", true, 0, {10, 11, 12, 10}},
      {"Up from the first wraps to the last", {ExtendedKey::Up}, "\r", true, 2, {10, 12}},
      {"Left goes up", {ExtendedKey::End, ExtendedKey::Left}, "\r", true, 1, {10, 12, 11}},
      {"End, then Home", {ExtendedKey::End, ExtendedKey::Home}, "\r", true, 0, {10, 12, 10}},
      {"a hot key chooses at once", {}, "l", true, 1, {10}},
      {"an upper-case hot key too", {}, "Q", true, 2, {10}},
      {"other keys are ignored", {}, "x\r", true, 0, {10}},
      {"ESC cancels", {ExtendedKey::Down}, "\x1b", true, std::nullopt, {10, 11}},
      {"ESC ignored when the door says so", {ExtendedKey::Down}, "\x1b\r", false, 1, {10, 11}},
  };
  for (const Case& c : cases) {
    TestBbs bbs({.emulation = GetParam().emulation, .utf8 = GetParam().utf8});
    // The first key comes at 1300 ms and the others follow every 300 ms, with the typed characters
    // continuing the same count after the moves.
    std::uint64_t at = 1000;
    for (const auto& move : c.moves) bbs.CallerPressesAt(at += 300, *move);
    for (const char ch : c.typed) bbs.CallerTypesAt(at += 300, std::string(1, ch));
    std::optional<int> chosen;
    ASSERT_EQ(bbs.Run([&] {
      qova::StartDoor();
      qova::ClearScreen();
      qova::SetForeground(13);
      // kThree is shared and const, so each case changes a copy.
      LightbarOptions options = kThree;
      options.escapeCancels = c.escapeCancels;
      chosen = qova::LightbarMenu(options);
      qova::MoveCursor(1, 20);
      qova::Write("after");
    }), 0) << c.name;
    EXPECT_EQ(chosen, c.want) << c.name;
    // Each sample lies halfway between two keys: 1150 ms is before the first key at 1300 and shows
    // the first drawing, 1450 ms is after it and before the next at 1600. A change to the keys'
    // spacing above must be made here too.
    for (std::size_t i = 0; i < c.litRows.size(); ++i)
      EXPECT_EQ(LitRow(bbs.ScreenAt(1000 + 300 * i + 150)), c.litRows[i]) << c.name << " after move " << i;
    const CallerScreen last = bbs.Screen();
    // The labels are six characters long and the width is 8, so two blanks fill each one up. Index
    // 29 is column 30.
    EXPECT_EQ(last.Row(10).substr(29, 8), " Save   ") << c.name;
    EXPECT_EQ(last.Row(11).substr(29, 8), " Load   ") << c.name;
    EXPECT_EQ(last.Row(12).substr(29, 8), " Quit   ") << c.name;
    for (int row = 10; row <= 12; ++row) {
      // Column 37 is the last of the eight from column 30. Looking there shows that the bar's
      // colour covers the padding and not just the label, and column 38 shows that it stops at the
      // width.
      const bool lit = last.Cell(37, row).background == 1;
      EXPECT_EQ(last.Cell(37, row).foreground, lit ? 15 : 7) << c.name << " row " << row;
      EXPECT_EQ(last.Cell(38, row).background, 0) << c.name << " row " << row << ": wider than its width";
    }
    EXPECT_EQ(last.Cell(1, 20).foreground, 13) << c.name << ": the door's colour back";
  }
}

INSTANTIATE_TEST_SUITE_P(Lines, LightbarOnScreen, caller_lines::DrawableLines(), caller_lines::LineName);

// A move sends the two items it concerns and nothing of the third.
TEST(LightbarOnScreen, AMoveRedrawsTwoItems) {
  TestBbs bbs;
  bbs.CallerPressesAt(1000, ExtendedKey::Down);
  bbs.CallerTypesAt(2000, "\r");
  ASSERT_EQ(bbs.Run([] {
    qova::StartDoor();
    qova::ClearScreen();
    qova::LightbarMenu(kThree);
  }), 0);
  const std::string all = bbs.CallerReceived();
  // The search from the end finds the last " Quit " sent. If the move sent that item again after
  // the other two, nothing of them would follow it and the next two checks would fail.
  const std::size_t drawn = all.rfind(" Quit ");  // the first drawing's last item
  ASSERT_NE(drawn, std::string::npos);
  // Skips the six characters of " Quit ", so that the rest holds just what came after the first
  // drawing.
  const std::string move = all.substr(drawn + 6);
  EXPECT_NE(move.find(" Save "), std::string::npos) << move;
  EXPECT_NE(move.find(" Load "), std::string::npos) << move;
  EXPECT_EQ(move.find(" Quit "), std::string::npos) << move;
}

// Items at places of their own, side by side, as a row of buttons.
TEST(LightbarOnScreen, ItemsAtTheirOwnPlaces) {
  TestBbs bbs;
  bbs.CallerPressesAt(1000, ExtendedKey::Right);
  bbs.CallerTypesAt(1500, "\r");
  std::optional<int> chosen;
  ASSERT_EQ(bbs.Run([&] {
    qova::StartDoor();
    qova::ClearScreen();
    // Each item carries its own column and row, which replace the common place that kThree uses.
    // Both are in row 21, and Right still goes to the next item in the list.
    chosen = qova::LightbarMenu({.items = {{" Write ", 'W', 25, 21}, {" Quit ", 'Q', 47, 21}}});
  }), 0);
  EXPECT_EQ(chosen, 1);
  const CallerScreen screen = bbs.Screen();
  EXPECT_EQ(screen.Find(" Write "), (CallerScreen::Place{25, 21}));
  EXPECT_EQ(screen.Find(" Quit "), (CallerScreen::Place{47, 21}));
  // The second button is lit and the first has lost its bar, so moving between places apart from
  // each other clears the old one.
  EXPECT_EQ(screen.Cell(47, 21).background, 1);
  EXPECT_EQ(screen.Cell(25, 21).background, 0);
}

// ---- LightbarMenu as a numbered list ------------------------------------------------

TEST(LightbarAsList, ANumberOrAHotKey) {
  // The numbers shown start at 1 and the result counts from 0, so typing "2" is expected to give
  // 1.
  struct Case {
    const char* name;
    int items;
    std::string typed;
    std::optional<int> want;
    int prompts;  // how often the prompt was shown
  };
  // A digit chooses at once when no longer number could follow. With 12 items a "1" may still
  // become 10, 11 or 12 and waits for Enter, while "12" can't go on. After "1" and Backspace, the
  // "3" chooses at once as there is no item 30. With 3 items, 9 is out of range and leads to a
  // second prompt.
  const Case cases[] = {
      {"one digit chooses at once", 3, "2", 1, 1},
      {"a hot key chooses at once", 3, "q", 2, 1},
      {"a digit that could go on waits for Enter", 12, "1\r", 0, 1},
      {"two digits", 12, "12", 11, 1},
      {"Backspace takes a digit back", 12, "1\b3", 2, 1},
      {"out of range asks again", 3, "9\r2", 1, 2},
      {"Enter alone asks again", 3, "\r3", 2, 2},
      {"ESC cancels", 3, "\x1b", std::nullopt, 1},
  };
  for (const Case& c : cases) {
    TestBbs bbs({.emulation = Emulation::Plain});
    std::uint64_t at = 1000;
    for (const char ch : c.typed) bbs.CallerTypesAt(at += 300, std::string(1, ch));
    LightbarOptions options{.items = {{"Save", 'S'}, {"Load", 'L'}, {"Quit", 'Q'}}};
    // Fills the list up with "Item 4" and so on, without hot keys. With 3 items the loop adds
    // nothing.
    for (int i = 3; i < c.items; ++i) options.items.push_back({"Item " + std::to_string(i + 1)});
    std::optional<int> chosen;
    ASSERT_EQ(bbs.Run([&] {
      qova::StartDoor();
      chosen = qova::LightbarMenu(options);
    }), 0) << c.name;
    EXPECT_EQ(chosen, c.want) << c.name;
    const CallerScreen screen = bbs.Screen();
    // The list may start below what the door's start has written, so its first row is looked up
    // and the others are checked relative to it.
    const CallerScreen::Place first = screen.Find("1) Save");
    ASSERT_NE(first.row, 0) << c.name << "\n" << screen.Text();
    EXPECT_EQ(screen.Find("2) Load"), (CallerScreen::Place{1, first.row + 1})) << c.name;
    EXPECT_EQ(screen.Find("3) Quit"), (CallerScreen::Place{1, first.row + 2})) << c.name;
    std::size_t prompts = 0;
    // Counts in the bytes sent and not on the screen, where an earlier prompt might be gone. The
    // step by one after a hit keeps the search from finding the same prompt again.
    for (std::size_t at = 0; (at = bbs.CallerReceived().find("Your choice: ", at)) != std::string::npos; ++at)
      ++prompts;
    EXPECT_EQ(prompts, static_cast<std::size_t>(c.prompts)) << c.name;
    EXPECT_EQ(bbs.CallerReceived().find('\x1b'), std::string::npos) << c.name;
  }
}

}  // namespace
