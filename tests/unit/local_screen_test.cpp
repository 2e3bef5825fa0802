// The local console writer: wrapping, scrolling inside the window, and the
// bottom-right cell that does not scroll until the next character.
#include "platform/local_screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

using namespace qova::rt;

namespace {

using platform::LocalScreen;

void Put(LocalScreen& s, const std::string& text, uint8_t attr = 0x07) {
  s.Write(reinterpret_cast<const uint8_t*>(text.data()), static_cast<int>(text.size()), attr);
}

std::string Row(const LocalScreen& s, int row) {
  std::string out;
  for (int c = 1; c <= 80; ++c) out += static_cast<char>(s.At(c, row).ch);
  return out;
}

TEST(LocalScreen, WrapsAtTheRightEdgeAndScrollsAtTheBottom) {
  LocalScreen s;
  s.SetWindow(1, 1, 80, 3);
  Put(s, std::string(80, 'a') + "b");
  EXPECT_EQ(s.CursorCol(), 2);
  EXPECT_EQ(s.CursorRow(), 2);
  Put(s, "\r\n\r\nc");  // LF on the bottom row scrolls the window
  EXPECT_EQ(Row(s, 1), std::string(1, 'b') + std::string(79, ' '));
  EXPECT_EQ(Row(s, 3).substr(0, 1), "c");
  EXPECT_EQ(Row(s, 25), std::string(80, ' '));  // outside the window: untouched
}

TEST(LocalScreen, FillingTheBottomRightCellKeepsThePicture) {
  LocalScreen s;
  s.SetWindow(1, 1, 80, 23);
  std::string pattern;
  for (int i = 0; i < 80 * 23; ++i) pattern += static_cast<char>('A' + i % 26);
  Put(s, pattern);
  EXPECT_EQ(s.At(1, 1).ch, 'A');                          // nothing scrolled away
  EXPECT_EQ(s.At(80, 23).ch, static_cast<uint8_t>(pattern.back()));
  EXPECT_EQ(s.CursorCol(), 80);
  EXPECT_EQ(s.CursorRow(), 23);
  s.GotoXY(1, 1);                                          // a move cancels the scroll
  Put(s, "T");
  EXPECT_EQ(s.At(1, 1).ch, 'T');
  EXPECT_EQ(s.At(80, 23).ch, static_cast<uint8_t>(pattern.back()));

  s.GotoXY(80, 23);
  Put(s, "xy");                                            // the next character does scroll
  EXPECT_EQ(s.At(1, 23).ch, 'y');
  EXPECT_EQ(s.At(80, 22).ch, 'x');
  EXPECT_EQ(s.At(1, 1).ch, 'A' + 80 % 26);                 // former row 2 is now row 1
}

TEST(LocalScreen, CarriageReturnAfterTheLastCellDoesNotScroll) {
  LocalScreen s;
  s.SetWindow(1, 1, 80, 2);
  Put(s, std::string(160, 'z') + "\r");
  EXPECT_EQ(Row(s, 1), std::string(80, 'z'));
  EXPECT_EQ(s.CursorCol(), 1);
  EXPECT_EQ(s.CursorRow(), 2);
}

}  // namespace

namespace {

// The writer's state after a text: every cell, the cursor and the bells.
struct Picture {
  LocalScreen::CellArray cells;
  int col, row;
  uint32_t bells;
  friend bool operator==(const Picture&, const Picture&) = default;
};

Picture Snap(const LocalScreen& s) { return {s.Cells(), s.CursorCol(), s.CursorRow(), s.Bells()}; }

// A text of glyphs and the bytes that move the cursor, long enough to wrap
// and scroll its window many times over.
std::string CursorText(uint32_t seed) {
  static const std::string kBytes = std::string("\a\b\n\r\t\x1b\x00\xb0\xdb", 9) + "abcXYZ 09";
  std::string text;
  for (int i = 0; i < 6000; ++i) {
    seed = seed * 1103515245u + 12345u;
    text += kBytes[(seed >> 16) % kBytes.size()];
  }
  return text;
}

// Runs of every length show what the same bytes show one at a time, in a
// window of the whole screen and in narrower ones.
TEST(LocalScreen, ARunShowsWhatItsBytesShowOneAtATime) {
  const platform::Window windows[] = {{1, 1, 80, 25}, {1, 1, 80, 23}, {5, 3, 40, 10}, {80, 25, 80, 25}, {1, 1, 1, 25}};
  uint32_t seed = 7;
  for (const auto& w : windows) {
    const std::string text = CursorText(seed++);
    LocalScreen bytewise, runs;
    for (LocalScreen* s : {&bytewise, &runs}) s->SetWindow(w.left, w.top, w.right, w.bottom);
    for (char c : text) bytewise.WriteChar(static_cast<uint8_t>(c), 0x1E);
    for (std::size_t at = 0, len = 1; at < text.size(); at += len, len = len % 97 + 1) {
      len = std::min(len, text.size() - at);
      runs.Write(reinterpret_cast<const uint8_t*>(text.data() + at), static_cast<int>(len), 0x1E);
    }
    EXPECT_TRUE(Snap(bytewise) == Snap(runs)) << "window " << w.left << "," << w.top << "-" << w.right << "," << w.bottom;
  }
}

// A line clear blanks the cells from the cursor to the window's right edge in
// its attribute and leaves every other cell as it was, for every cursor
// column of windows of every width (stretches of 1 to 80 cells).
TEST(LocalScreen, ClearingToTheLineEndTouchesOnlyTheCursorToTheRightEdge) {
  const platform::Cell mark{'x', 0x2A};
  for (int left : {1, 3}) {
    for (int right = left; right <= 80; ++right) {
      for (int col = left; col <= right; ++col) {
        LocalScreen s;
        for (int c = 1; c <= 80; ++c)
          for (int r = 1; r <= 3; ++r) s.Put(c, r, mark);
        s.SetWindow(left, 1, right, 25);
        s.GotoXY(col - left + 1, 2);
        s.ClrEol(0x4F);
        for (int r = 1; r <= 3; ++r) {
          for (int c = 1; c <= 80; ++c) {
            const bool cleared = r == 2 && c >= col && c <= right;
            ASSERT_EQ(s.At(c, r), cleared ? (platform::Cell{' ', 0x4F}) : mark)
                << "window " << left << "-" << right << ", cursor column " << col << ", cell " << c << "," << r;
          }
        }
      }
    }
  }
}

}  // namespace
