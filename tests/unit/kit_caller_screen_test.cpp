// The test host's view of the caller's screen (qova::test::CallerScreen):
// the same door judged by libvterm for every kind of caller, the history of
// screens, the window's size, and the keys a caller's terminal sends.
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "qova/door.h"
#include "qova/test.h"
#include "support/caller_lines.h"

namespace {

using qova::Emulation;
using qova::ExtendedKey;
using qova::test::CallerScreen;
using qova::test::CallSetup;
using qova::test::ScreenCell;
using qova::test::TestBbs;

}  // namespace

namespace qova::test {
void PrintTo(const ScreenCell& cell, std::ostream* out) {
  *out << "{'" << cell.character << "' " << cell.foreground << " on " << cell.background << (cell.blink ? " blink" : "")
       << "}";
}
}  // namespace qova::test

namespace {

// A small screen: a double-lined corner and a title in colour at (10, 5),
// then a plain line at (3, 7).
void DrawCornerAndTitle() {
  qova::StartDoor();
  qova::ClearScreen();
  qova::MoveCursor(10, 5);
  qova::SetForeground(14);
  qova::SetBackground(1);
  qova::Write("\xC9\xCD Title");
  qova::SetForeground(7);
  qova::SetBackground(0);
  qova::MoveCursor(3, 7);
  qova::Write("plain words");
}

class CallerScreenKinds : public testing::TestWithParam<caller_lines::Line> {};

// Where the terminal can be drawn on, the cells stand where the door put
// them, in the door's colours, the box characters as CP437 whatever the
// line's character set.
TEST_P(CallerScreenKinds, ShowsTheDoorsCellsAndColours) {
  TestBbs bbs({.emulation = GetParam().emulation, .utf8 = GetParam().utf8});
  ASSERT_EQ(bbs.Run(DrawCornerAndTitle), 0);
  const CallerScreen screen = bbs.Screen();
  EXPECT_EQ(screen.Cell(10, 5), (ScreenCell{0xC9, 14, 1, false}));
  EXPECT_EQ(screen.Cell(11, 5), (ScreenCell{0xCD, 14, 1, false}));
  EXPECT_EQ(screen.Row(5).substr(9, 8), "\xC9\xCD Title");
  EXPECT_EQ(screen.Find("plain words"), (CallerScreen::Place{3, 7}));
  EXPECT_EQ(screen.Cell(3, 7), (ScreenCell{'p', 7, 0, false}));
  // The kit clears the screen in cyan.
  EXPECT_EQ(screen.Cell(9, 5), (ScreenCell{' ', 3, 0, false}));
  EXPECT_EQ(screen.CursorColumn(), 14);
  EXPECT_EQ(screen.CursorRow(), 7);
}

INSTANTIATE_TEST_SUITE_P(Kinds, CallerScreenKinds, caller_lines::DrawableLines(), caller_lines::LineName);

// A plain caller's terminal cannot be placed or coloured: the words come
// one after the other, in the terminal's own colours, the box characters
// still CP437's (and the UTF-8 caller's the same).
TEST(CallerScreen, APlainCallerSeesTheTextInARow) {
  for (const bool utf8 : {false, true}) {
    TestBbs bbs({.emulation = Emulation::Plain, .utf8 = utf8});
    ASSERT_EQ(bbs.Run(DrawCornerAndTitle), 0);
    const CallerScreen screen = bbs.Screen();
    const CallerScreen::Place title = screen.Find("\xC9\xCD Title");
    ASSERT_NE(title.row, 0) << "utf8 " << utf8 << ":\n" << screen.Text();
    EXPECT_EQ(screen.Cell(title.column, title.row), (ScreenCell{0xC9, 7, 0, false}));
    EXPECT_TRUE(screen.Shows("plain words"));
  }
}

// The screen has the caller's size where the call found it out, and text
// beyond column 80 of a wide window stays where it was written.
TEST(CallerScreen, HasTheCallersWindowSize) {
  struct Case {
    int columns, rows, wantColumns, wantRows;
  };
  for (const Case c : {Case{0, 0, 80, 25}, Case{132, 50, 132, 50}, Case{40, 20, 40, 20}}) {
    TestBbs bbs({.columns = c.columns, .rows = c.rows});
    ASSERT_EQ(bbs.Run([] {
      qova::StartDoor();
      qova::ClearScreen();
      qova::MoveCursor(1, 2);
      qova::Write("second row");
    }), 0);
    const CallerScreen screen = bbs.Screen();
    EXPECT_EQ(screen.Columns(), c.wantColumns);
    EXPECT_EQ(screen.Rows(), c.wantRows);
    EXPECT_EQ(screen.Find("second row"), (CallerScreen::Place{1, 2}));
    EXPECT_EQ(screen.Row(2).size(), static_cast<std::size_t>(c.wantColumns));
  }
}

// One screen per wait after a drawing: what the caller saw before each key,
// and ScreenAt for any moment between.
TEST(CallerScreen, KeepsTheHistoryOfScreens) {
  TestBbs bbs;
  bbs.CallerTypesAt(1000, "a");
  bbs.CallerTypesAt(2000, "b");
  ASSERT_EQ(bbs.Run([] {
    qova::StartDoor();
    qova::ClearScreen();
    qova::Write("first");
    qova::ReadKey();
    qova::MoveCursor(1, 1);
    qova::Write("second");
    qova::ReadKey();
    qova::ClearScreen();
    qova::Write("third");
  }), 0);
  const std::vector<CallerScreen> screens = bbs.Screens();
  std::vector<std::string> tops;
  for (const CallerScreen& s : screens) tops.push_back(s.Row(1).substr(0, 6));
  ASSERT_GE(tops.size(), 3u);
  EXPECT_EQ(tops.back(), "third ");
  // The first drawing, then the second over it, each shown while the door waited.
  EXPECT_NE(std::find(tops.begin(), tops.end(), "first "), tops.end());
  const auto second = std::find(tops.begin(), tops.end(), "second");
  ASSERT_NE(second, tops.end());
  EXPECT_LT(std::find(tops.begin(), tops.end(), "first "), second);
  for (std::size_t i = 1; i < screens.size(); ++i) EXPECT_LE(screens[i - 1].AtMs(), screens[i].AtMs());

  EXPECT_EQ(bbs.ScreenAt(500).Row(1).substr(0, 6), "first ");
  EXPECT_EQ(bbs.ScreenAt(1500).Row(1).substr(0, 6), "second");
  EXPECT_EQ(bbs.ScreenAt(1500).AtMs(), 1500u);
  EXPECT_EQ(bbs.Screen().Row(1).substr(0, 6), "third ");
}

// The extended keys a caller's terminal sends arrive as the door's keys.
TEST(CallerScreen, CallerPressesExtendedKeys) {
  const std::vector<ExtendedKey> pressed = {
      ExtendedKey::Up,     ExtendedKey::Down,   ExtendedKey::Left,     ExtendedKey::Right,
      ExtendedKey::Home,   ExtendedKey::End,    ExtendedKey::Insert,   ExtendedKey::Delete,
      ExtendedKey::PageUp, ExtendedKey::PageDown, ExtendedKey::CtrlLeft, ExtendedKey::CtrlRight};
  TestBbs bbs;
  for (std::size_t i = 0; i < pressed.size(); ++i) bbs.CallerPressesAt(500 + 200 * i, pressed[i]);
  std::vector<qova::Key> read;
  ASSERT_EQ(bbs.Run([&] {
    qova::StartDoor();
    for (std::size_t i = 0; i < pressed.size(); ++i) read.push_back(qova::ReadKeyPress());
  }), 0);
  ASSERT_EQ(read.size(), pressed.size());
  for (std::size_t i = 0; i < pressed.size(); ++i)
    EXPECT_TRUE(read[i].Is(pressed[i])) << "key " << static_cast<int>(pressed[i]) << " read as " << int(read[i].code);
  EXPECT_THROW(bbs.CallerPressesAt(100, ExtendedKey::AltX), std::invalid_argument);
}

}  // namespace
