// The widgets on a caller's window smaller than the door's 80 x 25: laid out
// and clipped inside it, long texts and lists paged; on a larger or untold
// window exactly as on 80 x 25. Judged by the caller's screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qova/door.h"
#include "qova/test.h"
#include "qova/widgets.h"

namespace {

using qova::Emulation;
using qova::test::CallerScreen;
using qova::test::TestBbs;

std::string Lines(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) text += (i > 1 ? "\nline " : "line ") + std::to_string(i);
  return text;
}

// The frame of a window (its corners) stands whole inside a 40 x 12 window,
// however wide and low the door asked for it.
TEST(SmallWindow, AWindowIsPlacedAndClippedInsideTheCallersWindow) {
  TestBbs bbs({.columns = 40, .rows = 12});
  bbs.CallerTypesAt(1000, "x");
  int insideColumns = 0, insideRows = 0;
  ASSERT_EQ(bbs.Run([&] {
    qova::StartDoor();
    qova::ClearScreen();
    qova::Window window({.column = 30, .row = 8, .width = 60, .height = 10, .title = "T"});
    insideColumns = window.InsideColumns();
    insideRows = window.InsideRows();
    window.WriteAt(1, 1, "0123456789ABCDEFGHIJ");
    qova::ReadKeyPress();
  }), 0);
  EXPECT_EQ(insideColumns, 40 - 30 - 1);
  EXPECT_EQ(insideRows, 12 - 8 - 1);
  // The screen as it stood once drawn: the run's screens, the last before close.
  // The screen while the window stood open, before the key.
  const CallerScreen s = bbs.ScreenAt(900);
  EXPECT_EQ(s.Cell(30, 8).character, 0xDA) << s.Text();
  EXPECT_EQ(s.Cell(40, 8).character, 0xBF) << s.Text();
  EXPECT_EQ(s.Cell(30, 12).character, 0xC0) << s.Text();
  EXPECT_EQ(s.Cell(40, 12).character, 0xD9) << s.Text();
  EXPECT_EQ(s.Row(9).substr(30, 9), "012345678");
  EXPECT_EQ(s.Cell(40, 9).character, 0xB3);  // the text cut at the frame
}

// A message longer than the window is shown a page at a time: on 40 x 12
// eight lines, "-- More --" and a key, then the next eight, the last page
// with "Press a key", whose key is returned. ANSI and plain alike.
TEST(SmallWindow, AMessageBoxPagesForAShortWindow) {
  for (const Emulation emulation : {Emulation::Ansi, Emulation::Plain}) {
    TestBbs bbs({.emulation = emulation, .columns = 40, .rows = 12});
    bbs.CallerTypesAt(1000, "a");
    bbs.CallerTypesAt(2000, "b");
    bbs.CallerTypesAt(3000, "c");
    qova::Key key;
    ASSERT_EQ(bbs.Run([&] {
      qova::StartDoor();
      qova::ClearScreen();
      key = qova::MessageBox("Notice", Lines(20));
    }), 0);
    EXPECT_EQ(key.code, 'a' + 2);
    const char* const name = emulation == Emulation::Plain ? "plain" : "ansi";
    struct Page {
      std::uint64_t at;
      int first, last;
      const char* step;
    };
    for (const Page page : {Page{900, 1, 8, "-- More --"}, Page{1900, 9, 16, "-- More --"},
                            Page{2900, 17, 20, "Press a key"}}) {
      const CallerScreen screen = bbs.ScreenAt(page.at);
      EXPECT_TRUE(screen.Shows(page.step)) << name << " at " << page.at << ":\n" << screen.Text();
      EXPECT_TRUE(screen.Shows("line " + std::to_string(page.first) + " ")) << name << " at " << page.at;
      EXPECT_TRUE(screen.Shows("line " + std::to_string(page.last))) << name << " at " << page.at;
      if (emulation == Emulation::Ansi) {
        EXPECT_FALSE(screen.Shows("line " + std::to_string(page.last + 1) + " ")) << name << " at " << page.at;
        // The frame whole inside the 40 columns and 12 rows.
        const CallerScreen::Place corner = screen.Find("\xC9");
        ASSERT_NE(corner.row, 0) << screen.Text();
        const std::string top = screen.Row(corner.row);
        EXPECT_NE(top.find('\xBB'), std::string::npos) << screen.Text();
        EXPECT_TRUE(screen.Shows("\xC8")) << screen.Text();
      }
    }
  }
}

// A plain caller's numbered list longer than the window pauses at "More"
// with the window full (11 items and the "More" row on 12 rows).
TEST(SmallWindow, APlainListPagesForAShortWindow) {
  TestBbs bbs({.emulation = Emulation::Plain, .columns = 40, .rows = 12});
  bbs.CallerTypesAt(1000, " ");
  bbs.CallerTypesAt(2000, "14\r");
  std::optional<int> chosen;
  ASSERT_EQ(bbs.Run([&] {
    qova::StartDoor();
    qova::LightbarOptions menu;
    for (int i = 1; i <= 15; ++i) menu.items.push_back({"item " + std::to_string(i)});
    chosen = qova::LightbarMenu(menu);
  }), 0);
  EXPECT_EQ(chosen, 13);
  const CallerScreen before = bbs.ScreenAt(900);
  EXPECT_TRUE(before.Shows("11) item 11")) << before.Text();
  EXPECT_TRUE(before.Shows("-- More --")) << before.Text();
  EXPECT_FALSE(before.Shows("12) item 12")) << before.Text();
  EXPECT_TRUE(bbs.ScreenAt(1900).Shows("15) item 15"));
}

// A lightbar menu longer than a 40 x 12 window shows eleven items and
// "-- More --" on the last row; moving past the page shows the next one,
// the rows below its last item blank, and Up from it the first again.
TEST(SmallWindow, ALightbarMenuPagesForAShortWindow) {
  TestBbs bbs({.columns = 40, .rows = 12});
  bbs.CallerPressesAt(1000, qova::ExtendedKey::End);
  bbs.CallerPressesAt(2000, qova::ExtendedKey::Home);
  bbs.CallerPressesAt(3000, qova::ExtendedKey::Up);
  bbs.CallerTypesAt(4000, "\r");
  std::optional<int> chosen;
  ASSERT_EQ(bbs.Run([&] {
    qova::StartDoor();
    qova::ClearScreen();
    qova::LightbarOptions menu{.column = 1, .row = 1};
    for (int i = 1; i <= 15; ++i) menu.items.push_back({"item " + std::to_string(i)});
    chosen = qova::LightbarMenu(menu);
  }), 0);
  EXPECT_EQ(chosen, 14);
  const CallerScreen first = bbs.ScreenAt(900);
  EXPECT_EQ(first.Find("item 11"), (CallerScreen::Place{1, 11})) << first.Text();
  EXPECT_EQ(first.Find("-- More --"), (CallerScreen::Place{1, 12})) << first.Text();
  EXPECT_FALSE(first.Shows("item 12")) << first.Text();
  EXPECT_EQ(first.Cell(1, 1).background, 1);  // the first lit
  const CallerScreen second = bbs.ScreenAt(1900);
  EXPECT_EQ(second.Find("item 12"), (CallerScreen::Place{1, 1})) << second.Text();
  EXPECT_EQ(second.Find("item 15"), (CallerScreen::Place{1, 4})) << second.Text();
  EXPECT_EQ(second.Cell(1, 4).background, 1);  // End lit the last
  EXPECT_FALSE(second.Shows("item 5")) << second.Text();
  EXPECT_FALSE(second.Shows("More")) << second.Text();
  const CallerScreen home = bbs.ScreenAt(2900);
  EXPECT_EQ(home.Find("item 1 "), (CallerScreen::Place{1, 1})) << home.Text();
  EXPECT_TRUE(home.Shows("-- More --")) << home.Text();
  EXPECT_EQ(bbs.ScreenAt(3900).Find("item 15"), (CallerScreen::Place{1, 4}));
}

// The text editor's lines are no wider than the window: on 40 columns a
// line of 70 asked for wraps at the window's edge.
TEST(SmallWindow, TheTextEditorFitsTheWindowsWidth) {
  TestBbs bbs({.columns = 40, .rows = 12});
  bbs.CallerTypesAt(1000, "aaaaaaaaa bbbbbbbbb ccccccccc ddddddddd eeeee\x1a");
  std::optional<std::vector<std::string>> text;
  ASSERT_EQ(bbs.Run([&] {
    qova::StartDoor();
    qova::ClearScreen();
    text = qova::EditText({.column = 1, .row = 2, .columns = 70, .lines = 4});
  }), 0);
  ASSERT_TRUE(text.has_value());
  EXPECT_EQ(*text, (std::vector<std::string>{"aaaaaaaaa bbbbbbbbb ccccccccc ddddddddd", "eeeee"}));
  EXPECT_EQ(bbs.Screen().Find("eeeee"), (CallerScreen::Place{1, 3})) << bbs.Screen().Text();
}

// A larger or untold window: the same bytes as on 80 x 25.
TEST(SmallWindow, ALargerOrUntoldWindowChangesNothing) {
  const auto door = [] {
    qova::StartDoor();
    qova::ClearScreen();
    { qova::Window window({.column = 70, .row = 20, .width = 30, .height = 10}); }
    qova::MessageBox("Notice", Lines(30));
    qova::LightbarOptions menu;
    for (int i = 1; i <= 30; ++i) menu.items.push_back({"item " + std::to_string(i)});
    qova::LightbarMenu(menu);
    qova::EditText({.column = 1, .row = 2, .columns = 79, .lines = 2});
  };
  for (const Emulation emulation : {Emulation::Ansi, Emulation::Plain}) {
    std::vector<std::string> received;
    for (const qova::test::CallSetup& setup :
         {qova::test::CallSetup{.emulation = emulation}, qova::test::CallSetup{.emulation = emulation, .columns = 132, .rows = 50}}) {
      TestBbs bbs(setup);
      bbs.CallerTypesAt(1000, "x");
      bbs.CallerTypesAt(2000, "1\r");
      bbs.CallerTypesAt(3000, "hello\x1a");
      ASSERT_EQ(bbs.Run(door), 0);
      received.push_back(bbs.CallerReceived());
    }
    EXPECT_EQ(received[0], received[1]);
    EXPECT_EQ(received[0].find("More"), std::string::npos);
  }
}

}  // namespace
