// Pop-up windows, the message box and the yes/no question (qova/widgets.h),
// judged by the caller's screen: drawn where asked, and what they covered
// back cell for cell when they close.
#include <gtest/gtest.h>

#include <memory>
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
using qova::WindowOptions;
using qova::test::CallerScreen;
using qova::test::TestBbs;

// A screen full of different cells: every row its own colours and letters.
void DrawBackground() {
  qova::ClearScreen();
  for (int row = 1; row <= 22; ++row) {
    qova::MoveCursor(1, row);
    // The foreground stays within 1 to 15 and the background within 0 to 7: row 7 is 8 on 7, row
    // 15 wraps to 1 on 7.
    qova::SetForeground(row % 15 + 1);
    qova::SetBackground(row % 8);
    std::string text;
    // Each row starts one letter after the row above (row 1 at 'b', row 2 at 'c'), so a cell put
    // back one row or one column off shows a different letter. Column 80 is left unwritten.
    for (int col = 0; col < 79; ++col) text += static_cast<char>('a' + (row + col) % 26);
    qova::Write(text);
  }
  // The tests rely on this end state: after a window closes, the colour must again be 7 on 0 and
  // the cursor at column 12, row 20.
  qova::SetForeground(7);
  qova::SetBackground(0);
  qova::MoveCursor(12, 20);
}

// Every cell and the cursor of two screens the same; the first cell that
// differs otherwise.
std::string Difference(const CallerScreen& a, const CallerScreen& b) {
  // The loops take their bounds from the first screen, so the second must be at least as large.
  for (int row = 1; row <= a.Rows(); ++row)
    for (int col = 1; col <= a.Columns(); ++col)
      if (!(a.Cell(col, row) == b.Cell(col, row)))
        return "cell (" + std::to_string(col) + ", " + std::to_string(row) + "): '" +
               std::string(1, static_cast<char>(a.Cell(col, row).character)) + "' " +
               std::to_string(a.Cell(col, row).foreground) + "/" + std::to_string(a.Cell(col, row).background) +
               " against '" + std::string(1, static_cast<char>(b.Cell(col, row).character)) + "' " +
               std::to_string(b.Cell(col, row).foreground) + "/" + std::to_string(b.Cell(col, row).background);
  // The cursor is compared only once all cells match, so a result of "the cursor" also says that
  // the contents agree.
  if (a.CursorColumn() != b.CursorColumn() || a.CursorRow() != b.CursorRow()) return "the cursor";
  return "";
}

class WindowOnScreen : public testing::TestWithParam<caller_lines::Line> {
 protected:
  // Builds the call on first use, from the test's parameter. A test that resets bbs_ gets a fresh
  // call, with its own clock and screen, the next time it asks.
  TestBbs& Bbs() {
    if (!bbs_) bbs_ = std::make_unique<TestBbs>(qova::test::CallSetup{.emulation = GetParam().emulation, .utf8 = GetParam().utf8});
    return *bbs_;
  }
  std::unique_ptr<TestBbs> bbs_;
};

TEST_P(WindowOnScreen, DrawsItsFrameAndPutsBackWhatItCovered) {
  TestBbs& bbs = Bbs();
  // Input is scheduled before Run, since the door code blocks in ReadKey until the key arrives. At
  // 2000 ms it comes well after the 500 ms pause, leaving the window open long enough to be looked
  // at.
  bbs.CallerTypesAt(2000, "x");
  std::uint64_t before = 0, shown = 0;
  ASSERT_EQ(bbs.Run([&] {
    qova::StartDoor();
    DrawBackground();
    before = bbs.ElapsedMs();
    // Moves the clock on, so that the screen looked up at "before" cannot already contain the
    // window.
    qova::Pause(500);
    // The frame takes columns 20 to 49 and rows 5 to 12, leaving 28 by 6 cells inside.
    qova::Window window({.column = 20, .row = 5, .width = 30, .height = 8, .border = qova::Border::Double,
                         .title = "Notice", .foreground = 14, .background = 4, .frameForeground = 15});
    // Positions count from 1 inside the frame, so (2, 2) is screen column 22, row 7. From there 27
    // cells are left, and the text is cut after "cut at i".
    window.WriteAt(2, 2, "inside the window, cut at its frame");
    shown = bbs.ElapsedMs();
    qova::ReadKey();
    window.Close();
    qova::Write("Z");
  }), 0);
  const CallerScreen open = bbs.ScreenAt(shown);
  // Index 19 is column 20, so each of these slices is exactly the window's width. The title with
  // its two spaces takes 8 of the 28 inner cells, leaving 10 line characters on either side.
  EXPECT_EQ(open.Row(5).substr(19, 30), "\xC9\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD Notice \xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xBB");
  EXPECT_EQ(open.Row(6).substr(19, 30), "\xBA" + std::string(28, ' ') + "\xBA");
  EXPECT_EQ(open.Row(7).substr(19, 30), "\xBA inside the window, cut at i\xBA");
  EXPECT_EQ(open.Row(12).substr(19, 30), "\xC8" + std::string(28, '\xCD') + "\xBC");
  EXPECT_EQ(open.Cell(20, 5).foreground, 15);
  EXPECT_EQ(open.Cell(20, 5).background, 4);
  EXPECT_EQ(open.Cell(22, 7).foreground, 14);
  EXPECT_EQ(open.Cell(22, 7).background, 4);
  EXPECT_EQ(open.Row(13).substr(19, 30), bbs.ScreenAt(before).Row(13).substr(19, 30));  // below it: untouched

  // Closed: every cell as before it opened, the cursor too; then the door's
  // own colour writes on where the cursor was.
  CallerScreen closed = bbs.Screen();
  EXPECT_EQ(closed.Cell(12, 20).character, 'Z');
  EXPECT_EQ(closed.Cell(12, 20).foreground, 7);
  const CallerScreen was = bbs.ScreenAt(before);
  // Only the cell at column 12, row 20 is left out, because the "Z" has replaced its letter 'f'.
  for (int row = 1; row <= 22; ++row)
    for (int col = 1; col <= 80; ++col)
      if (row != 20 || col != 12) {
        ASSERT_EQ(closed.Cell(col, row), was.Cell(col, row)) << col << ", " << row;
      }
  // The sysop's screen has it back too.
  EXPECT_EQ(bbs.ScreenRow(7).substr(0, 79), was.Row(7).substr(0, 79));
}

// Checks each layer by time: the windows overlap in columns 30 to 44, rows 8 to 14, so closing the
// inner one must bring back the outer one's cells there, not the background. The outer one then
// closes at the end of its scope.
TEST_P(WindowOnScreen, NestedWindowsCloseInOrder) {
  TestBbs& bbs = Bbs();
  std::uint64_t before = 0, outerOnly = 0, bothOpen = 0;
  ASSERT_EQ(bbs.Run([&] {
    qova::StartDoor();
    DrawBackground();
    before = bbs.ElapsedMs();
    qova::Pause(300);
    {
      qova::Window outer({.column = 5, .row = 3, .width = 40, .height = 12, .title = "Outer"});
      outer.WriteAt(1, 1, "outer text");
      outerOnly = bbs.ElapsedMs();
      qova::Pause(300);
      qova::Window inner({.column = 30, .row = 8, .width = 30, .height = 8, .border = qova::Border::Double,
                          .title = "Inner", .background = 2});
      inner.WriteAt(1, 1, "inner text");
      bothOpen = bbs.ElapsedMs();
      qova::Pause(300);
      inner.Close();
      qova::Pause(300);
    }
    qova::Pause(300);
    // Closing the outer window first closes the inner one with it.
    qova::Window outer({.column = 5, .row = 3, .width = 40, .height = 12});
    qova::Window inner({.column = 30, .row = 8, .width = 30, .height = 8});
    // Both objects are still in scope, so their destructors run later on windows already closed.
    // The final comparison with the background covers that as well.
    outer.Close();
    EXPECT_FALSE(inner.IsOpen());
  }), 0);
  EXPECT_TRUE(bbs.ScreenAt(bothOpen).Shows("inner text"));
  EXPECT_TRUE(bbs.ScreenAt(bothOpen).Shows("outer text"));
  // The inner window closes 300 ms after bothOpen and the outer one at 600 ms, so 350 and 650 each
  // fall 50 ms after a close and before the next change.
  EXPECT_EQ(Difference(bbs.ScreenAt(bothOpen + 350), bbs.ScreenAt(outerOnly)), "");
  EXPECT_EQ(Difference(bbs.ScreenAt(bothOpen + 650), bbs.ScreenAt(before)), "");
  EXPECT_EQ(Difference(bbs.Screen(), bbs.ScreenAt(before)), "");
}

TEST_P(WindowOnScreen, MessageBoxShowsItsLinesAndTakesAKey) {
  TestBbs& bbs = Bbs();
  bbs.CallerTypesAt(2000, "k");
  std::uint64_t before = 0, shown = 0;
  qova::Key key;
  ASSERT_EQ(bbs.Run([&] {
    qova::StartDoor();
    DrawBackground();
    before = bbs.ElapsedMs();
    qova::Pause(300);
    // The time is worked out in advance because MessageBox returns only after the key, when the
    // box is already gone.
    shown = bbs.ElapsedMs() + 300;
    key = qova::MessageBox("Saved", "Your rumour is on the wall.\nEvery node sees it.");
  }), 0);
  EXPECT_TRUE(key.Is(static_cast<unsigned char>('k')));
  const CallerScreen open = bbs.ScreenAt(shown);
  const CallerScreen::Place first = open.Find("Your rumour is on the wall.");
  // Find reports row 0 for text that is not on the screen. Stopping here keeps the relative
  // positions below meaningful.
  ASSERT_NE(first.row, 0) << open.Text();
  EXPECT_EQ(open.Find("Every node sees it."), (CallerScreen::Place{first.column, first.row + 1}));
  // With two lines of text the last one is at first.row + 1, so the prompt has one row between it
  // and the text.
  EXPECT_EQ(open.Find("Press a key").row, first.row + 3);
  EXPECT_TRUE(open.Shows(" Saved "));
  EXPECT_EQ(Difference(bbs.Screen(), bbs.ScreenAt(before)), "");
}

TEST_P(WindowOnScreen, YesOrNo) {
  struct Case {
    const char* name;
    bool defaultYes;
    std::vector<std::optional<ExtendedKey>> moves;
    std::string typed;
    bool want;
  };
  const Case cases[] = {
      {"Enter takes Yes, lit first", true, {}, "\r", true},
      {"Enter takes No when it is the default", false, {}, "\r", false},
      {"Right, then Enter, is No", true, {ExtendedKey::Right}, "\r", false},
      {"N at once", true, {}, "n", false},
      {"Y at once", false, {}, "Y", true},
      {"ESC is No", true, {}, "\x1b", false},
  };
  for (const Case& c : cases) {
    // Every case needs a new call, as the key times and the look at 1100 ms count from the start
    // of a call.
    bbs_.reset();
    TestBbs& bbs = Bbs();
    std::uint64_t at = 1000;
    // Moves go first and typed characters after them, 300 ms apart from 1300 ms on: "Right, then
    // Enter" arrives at 1300 and 1600. Each entry is dereferenced, so none may be empty.
    for (const auto& m : c.moves) bbs.CallerPressesAt(at += 300, *m);
    for (const char ch : c.typed) bbs.CallerTypesAt(at += 300, std::string(1, ch));
    // Starts as the wrong answer, so a question that never sets it fails the check.
    bool answer = !c.want;
    std::uint64_t before = 0;
    ASSERT_EQ(bbs.Run([&] {
      qova::StartDoor();
      DrawBackground();
      before = bbs.ElapsedMs();
      qova::Pause(300);
      answer = qova::AskYesNo("Save the rumour?", c.defaultYes);
    }), 0) << c.name;
    EXPECT_EQ(answer, c.want) << c.name;
    // At 1100 ms the question is up but the first key, at 1300 ms, has not come, so the default is
    // still the lit choice.
    const CallerScreen asked = bbs.ScreenAt(1100);
    EXPECT_TRUE(asked.Shows("Save the rumour?")) << c.name << "\n" << asked.Text();
    const CallerScreen::Place yes = asked.Find(" Yes "), no = asked.Find(" No ");
    ASSERT_NE(yes.row, 0) << c.name;
    EXPECT_EQ(no.row, yes.row) << c.name;
    // Background 7 marks the lit choice. Comparing it with defaultYes checks both directions: lit
    // when it is the default, unlit when it is not.
    EXPECT_EQ(asked.Cell(yes.column, yes.row).background == 7, c.defaultYes) << c.name;
    EXPECT_EQ(asked.Cell(no.column, no.row).background == 7, !c.defaultYes) << c.name;
    EXPECT_EQ(Difference(bbs.Screen(), bbs.ScreenAt(before)), "") << c.name;
  }
}

// Runs every TEST_P above once for each line that can draw a screen, with the line's name in the
// test name.
INSTANTIATE_TEST_SUITE_P(Lines, WindowOnScreen, caller_lines::DrawableLines(), caller_lines::LineName);

// A call that ends while a window is open ends as every call does.
TEST(Window, TheCallMayEndWhileItIsOpen) {
  TestBbs bbs;
  bbs.HangUpAt(1000);
  bool returned = false;
  EXPECT_EQ(bbs.Run([&] {
    qova::StartDoor();
    qova::Window outer({.column = 5, .row = 3, .width = 40, .height = 12});
    qova::Window inner({.column = 10, .row = 5, .width = 20, .height = 5});
    // No key is ever scheduled, so this waits until the carrier drops at 1000 ms, and the
    // statement after it must not be reached.
    qova::ReadKey();
    returned = true;
  }), 0);
  EXPECT_FALSE(returned);
  EXPECT_NE(bbs.ActivityLog().find("Carrier lost"), std::string::npos);
}

// ---- A plain caller -------------------------------------------------------------

TEST(WindowOnPlainLine, LinesInsteadOfAScreen) {
  TestBbs bbs({.emulation = Emulation::Plain});
  // The keys are used in order: "k" for the message box, Enter for the first question's default,
  // then "x" and "n" for the second. The window itself takes none.
  bbs.CallerTypesAt(1000, "k");
  bbs.CallerTypesAt(1500, "\r");
  bbs.CallerTypesAt(2000, "x");
  bbs.CallerTypesAt(2100, "n");
  // Both start as the opposite of the expected answers.
  bool first = false, second = true;
  ASSERT_EQ(bbs.Run([&] {
    qova::StartDoor();
    {
      qova::Window window({.column = 20, .row = 5, .width = 30, .height = 8, .title = "Notice"});
      window.WriteAt(2, 2, "a line in the window");
    }
    qova::MessageBox("Saved", "Your rumour is on the wall.");
    first = qova::AskYesNo("Again?");
    second = qova::AskYesNo("Once more?", false);
  }), 0);
  EXPECT_TRUE(first);
  EXPECT_FALSE(second);
  const std::string text = bbs.Screen().Text();
  // The window's position and the (2, 2) offset leave no trace here: the text starts at the left
  // edge, directly under the title.
  EXPECT_NE(text.find("-- Notice --\na line in the window\n"), std::string::npos) << text;
  EXPECT_NE(text.find("-- Saved --\nYour rumour is on the wall.\nPress a key\n"), std::string::npos) << text;
  // The capital letter in the brackets shows the default, and the chosen answer is written out
  // after the question.
  EXPECT_NE(text.find("Again? (Y/n)? Yes\nOnce more? (y/N)? No\n"), std::string::npos) << text;
  // A plain line must not receive a single escape byte, whatever the widgets do.
  EXPECT_EQ(bbs.CallerReceived().find('\x1b'), std::string::npos);
}

}  // namespace
