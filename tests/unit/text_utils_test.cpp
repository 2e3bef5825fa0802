/*
 * Checks the string helpers against tables of input and expected text, then the clock texts and
 * the direct screen write against a fake host. The pure helpers need no fixture: a table row goes
 * in, and most checks stream the input so that a failure names its row. The tests on the host
 * first set its date, clock or cursor, then call the function and compare the returned text or the
 * console's cells.
 */
#include "util/text_utils.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "comm/screen_services.h"
#include "comm/terminal.h"
#include "core/clock_text.h"
#include "core/door_exit.h"
#include "support/door_screen_fixture.h"

using namespace qova::rt;

namespace {

// Takes the text byte by byte, so a NUL can stand in the middle, where a C string would end.
PString Bytes(std::initializer_list<uint8_t> b) {
  PString p;
  for (uint8_t c : b) p.push_back(c);
  return p;
}

TEST(IntToStr, DigitsWithoutSignOrPadding) {
  // A negative number gives "0", not a minus sign. INT32_MIN has a row of its own because it has
  // no positive counterpart in 32 bits.
  const struct { int32_t n; const char* want; } cases[] = {
      {0, "0"}, {-5, "0"}, {INT32_MIN, "0"}, {7, "7"}, {1000, "1000"}, {INT32_MAX, "2147483647"},
  };
  for (const auto& c : cases) EXPECT_EQ(IntToStr(c.n), PString(c.want)) << c.n;
}

TEST(Padding, LeftRightAndReplicate) {
  EXPECT_EQ(PadLeftWith("7", 2, '0'), PString("07"));
  EXPECT_EQ(PadLeftWith("123", 2, '0'), PString("123"));  // never cut
  EXPECT_EQ(PadLeft("ab", 5), PString("   ab"));
  EXPECT_EQ(PadRight("", 3), PString("   "));
  EXPECT_EQ(PadRightWith("ab", 4, '.'), PString("ab.."));
  EXPECT_EQ(PadRightWith("abcde", 4, '.'), PString("abcde"));
  // The width counts the text itself, so 255 means 254 blanks and then the x.
  EXPECT_EQ(PadLeft("x", 255).size(), 255u);
  EXPECT_EQ(PadLeft("x", 255).back(), 'x');
  EXPECT_EQ(Replicate('*', 0), PString(""));
  EXPECT_EQ(Replicate('*', 3), PString("***"));
  EXPECT_EQ(Replicate('*', 255).size(), 255u);
}

TEST(Trim, RemovesTabSpaceNulAnd255AtBothEndsOnly) {
  // All four blank bytes stand in front, and a space and a tab also stand between a and b. Those
  // two must survive every trim, so Trim gives a, space, tab, b.
  const PString padded = Bytes({' ', 9, 0, 255, 'a', ' ', 9, 'b', 255, 0, ' '});
  const struct { PString in, left, right, both; } cases[] = {
      {padded, Bytes({'a', ' ', 9, 'b', 255, 0, ' '}), Bytes({' ', 9, 0, 255, 'a', ' ', 9, 'b'}),
       Bytes({'a', ' ', 9, 'b'})},
      {Bytes({' ', 9, 0, 255}), "", "", ""},
      {"", "", "", ""},
      {"x", "x", "x", "x"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TrimLeft(c.in), c.left) << c.in.str();
    EXPECT_EQ(TrimRight(c.in), c.right) << c.in.str();
    EXPECT_EQ(Trim(c.in), c.both) << c.in.str();
  }
  // Line feed and carriage return are not blanks, though the tab is.
  EXPECT_FALSE(IsBlank(10));
  EXPECT_FALSE(IsBlank(13));
  // An empty string has no last character and gives 0 instead of an error.
  EXPECT_EQ(LastChar(""), 0);
  EXPECT_EQ(LastChar("ab"), 'b');
}

TEST(AddBackslash, AppendsTheSeparatorThePathUses) {
  // The text is trimmed first, so three blanks become an empty path, which gets no separator. "C:"
  // stays bare because in DOS "C:\" would mean the root and not the drive's current directory. A
  // slash is added only where the path has slashes and no backslash; a bare "RA" gets the
  // backslash.
  const struct { const char* in; const char* want; } cases[] = {
      {"C:\\DOOR", "C:\\DOOR\\"},
      {"C:\\DOOR\\", "C:\\DOOR\\"},
      {"C:", "C:"},
      {"", ""},
      {"   ", ""},
      {"  DOOR  ", "DOOR\\"},
      {"/srv/bbs/ra", "/srv/bbs/ra/"},
      {"/srv/bbs/ra/", "/srv/bbs/ra/"},
      {"C:\\RA/sub", "C:\\RA/sub\\"},  // mixed: the DOS separator wins
      {"RA", "RA\\"},
  };
  for (const auto& c : cases) EXPECT_EQ(AddBackslash(c.in), PString(c.want)) << c.in;
}

TEST(UpCase, AsciiAndTheEightCp437Letters) {
  // The rows for 96, '{' and '@' are the neighbours of the letter ranges and catch a bound that is
  // off by one. 131 and 160 are small accented letters for which code page 437 has no capital, so
  // they stay as they are.
  const struct { uint8_t in, want; } cases[] = {
      {'a', 'A'}, {'z', 'Z'}, {'A', 'A'}, {'Z', 'Z'}, {'{', '{'}, {96, 96}, {'@', '@'},
      {129, 154}, {130, 144}, {132, 142}, {134, 143}, {135, 128}, {145, 146}, {148, 153},
      {164, 165}, {142, 142}, {131, 131}, {160, 160}, {255, 255}, {0, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(UpCaseChar(c.in), c.want) << int(c.in);
  EXPECT_EQ(UpperCase(Bytes({'a', 132, '1', 'Q', 164})), Bytes({'A', 142, '1', 'Q', 165}));
}

TEST(StrToInt, DecimalHexSignsAndInvalidText) {
  // Invalid text and a number out of range both give 0, so the result alone cannot tell an error
  // from a real zero. Hex fills the 32 bits as a pattern, which makes $FFFFFFFF -1, while decimal
  // 2147483648 is already out of range.
  const struct { const char* in; int32_t want; } cases[] = {
      {"  42 ", 42}, {"42x", 0}, {"-17", -17}, {"", 0}, {"+5", 5}, {"-", 0}, {"+", 0},
      {"4 2", 0}, {"2147483647", INT32_MAX}, {"-2147483648", INT32_MIN},
      {"2147483648", 0}, {"-2147483649", 0}, {"99999999999999999999", 0},
      {"$1F", 31}, {"$ff", 255}, {"$FFFFFFFF", -1}, {"$80000000", INT32_MIN},
      {"$000000001", 1},  // leading zeros are not significant
      {"$100000000", 0},  // 33 bits
      {"-$10", -16}, {"$", 0}, {"$G", 0}, {"0x10", 0}, {"007", 7},
  };
  for (const auto& c : cases) EXPECT_EQ(StrToInt(c.in), c.want) << '"' << c.in << '"';
  EXPECT_EQ(StrToInt(Bytes({9, '1', '2', 255})), 12);
}

TEST(Hex, ByteToDigitsAndDigitsToByte) {
  EXPECT_EQ(HexByte(255), PString("FF"));
  EXPECT_EQ(HexByte(0), PString("00"));
  EXPECT_EQ(HexByte(0xA5), PString("A5"));
  // A wrong digit does not spoil the rest: "G1" gives 1. Of a longer text the last two digits
  // count: "123" is read as 23 hex, which is 35.
  const struct { const char* in; uint8_t want; } cases[] = {
      {"1F", 31}, {"G1", 1}, {"123", 35}, {"", 0}, {"ff", 255}, {"xyz", 0}, {"0a", 10},
  };
  for (const auto& c : cases) EXPECT_EQ(HexToByte(c.in), c.want) << c.in;
}

// The clock texts and the direct screen write, on the fake host.
class ClockAndScreen : public screentest::DoorScreenTest {};

TEST_F(ClockAndScreen, DateAndTimeTexts) {
  host_.SetDate(1996, 3, 5, 2);
  host_.SetClock(9, 5, 7, 30);
  EXPECT_EQ(DateString(), PString("03-05-96"));
  // The hundredths hang on a point even when the seconds are left out, as in "09:05.30".
  const struct { bool sec, hund; const char* want; } cases[] = {
      {false, false, "09:05"}, {true, false, "09:05:07"}, {false, true, "09:05.30"},
      {true, true, "09:05:07.30"},
  };
  for (const auto& c : cases) EXPECT_EQ(TimeString(c.sec, c.hund), PString(c.want));
  host_.SetDate(2000, 12, 31, 0);
  EXPECT_EQ(DateString(), PString("12-31-00"));
}

TEST_F(ClockAndScreen, WriteScreenAtClipsAndUsesTheLocalAttribute) {
  comm::SetLocalAttr(0x1E);
  auto& screen = host_.Console().Screen();
  screen.SetCursorAbsolute(5, 5);
  const uint64_t before = screen.Version();
  struct Case { uint8_t col, row; std::string text; int shown; };
  // Columns and rows count from 0 here, so column 70 leaves 80 - 70 = 10 cells and column 79
  // leaves one.
  const Case cases[] = {
      {70, 24, "ABCDEFGHIJKLMNOPQRST", 10},  // only the first 10 fit
      {0, 23, std::string(100, 'x'), 80},   // cut to 80 first
      {10, 0, "hi", 2},
      {79, 10, "yz", 1},
  };
  for (const auto& c : cases) {
    WriteScreenAt(c.col, c.row, PString(c.text));
    for (int k = 0; k < c.shown; ++k) {
      // The screen counts from 1, hence the added ones.
      const platform::Cell cell = screen.At(c.col + 1 + k, c.row + 1);
      EXPECT_EQ(cell.ch, static_cast<uint8_t>(c.text[k])) << int(c.col) << "," << int(c.row);
      EXPECT_EQ(cell.attr, 0x1E);
    }
  }
  // Nothing wrapped onto the row below the clipped text, and the cursor stayed.
  EXPECT_EQ(screen.At(1, 12).ch, ' ');
  // If the 100 x's on row 23 ran on past column 80, the rest would land here.
  EXPECT_EQ(screen.At(1, 25).ch, ' ');
  EXPECT_EQ(screen.At(1, 1).ch, ' ');
  EXPECT_EQ(screen.CursorCol(), 5);
  EXPECT_EQ(screen.CursorRow(), 5);
  EXPECT_NE(screen.Version(), before);
  // The write is local only: the caller is sent nothing.
  EXPECT_TRUE(host_.Sent().empty());
}

TEST_F(ClockAndScreen, WriteScreenAtBelowRow24IsRunError255) {
  // Caught by hand because the error's number is checked too; row 24 in the test above is the last
  // one allowed.
  try {
    WriteScreenAt(0, 25, "x");
    FAIL() << "no run-time error";
  } catch (const RuntimeError& e) {
    EXPECT_EQ(e.number, 255);
  }
}

}  // namespace
