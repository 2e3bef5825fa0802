// The local screen as text: the headless door's lines on standard error,
// and the last screen left in the sysop's terminal.
#include "platform/linux/screen_text.h"

#include <gtest/gtest.h>

#include <string>

using namespace qova::rt;

using platform::EchoLines;
using platform::LocalScreen;

namespace {

std::string Feed(EchoLines& e, const std::string& bytes) {
  return e.Feed(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

TEST(HostEchoLines, BytesBecomeUtf8Lines) {
  struct Case {
    const char* what;
    std::string bytes;
    std::string lines;  // completed by the bytes
    std::string rest;   // the unfinished line at the end
  } cases[] = {
      {"CR LF", "Loading...\r\nDone\r\n", "Loading...\nDone\n", ""},
      {"LF alone ends a line", "a\nb", "a\n", "b\n"},
      {"CR alone is dropped", "ab\rcd", "", "abcd\n"},
      {"BS takes one back", "abc\b\bX\r\n", "aX\n", ""},
      {"BS at the start does nothing", "\bq\n", "q\n", ""},
      {"BEL and other controls dropped", "a\x07" "b\x1b[0m\x01\n", "ab[0m\n", ""},
      {"CP437 glyphs", "\xC9\xCD\xBB \x82t\x82\n", "\u2554\u2550\u2557 \u00e9t\u00e9\n", ""},
      {"empty lines kept", "\r\n\r\n", "\n\n", ""},
  };
  for (const Case& c : cases) {
    EchoLines e;
    EXPECT_EQ(Feed(e, c.bytes), c.lines) << c.what;
    EXPECT_EQ(e.Finish(), c.rest) << c.what;
    EXPECT_EQ(e.Finish(), "") << c.what;  // given once
  }
}

TEST(HostEchoLines, LinesSplitAcrossWritesComeOutWhole) {
  EchoLines e;
  EXPECT_EQ(Feed(e, "Rumour "), "");
  EXPECT_EQ(Feed(e, "door\r"), "");
  EXPECT_EQ(Feed(e, "\nnext"), "Rumour door\n");
  EXPECT_EQ(e.Finish(), "next\n");
}

TEST(HostScreenText, LastScreenAsColouredLines) {
  LocalScreen s;
  const uint8_t hi[] = {'H', 'i', 0xDB};
  s.GotoXY(1, 1);
  s.Write(hi, 2, 0x0E);      // yellow: bright brown
  s.Write(hi + 2, 1, 0x9C);  // blinking light red on blue
  s.GotoXY(3, 3);
  s.Write(hi, 1, 0x07);
  s.GotoXY(1, 5);  // the cursor's row counts even when empty
  std::string want =
      "\x1b[0;1;33;40mHi\x1b[0;1;5;31;44m\u2588\x1b[0m\n"
      "\x1b[0m\n"
      "\x1b[0;37;40m  H\x1b[0m\n"
      "\x1b[0m\n"
      "\x1b[0m\n";
  EXPECT_EQ(platform::ScreenAsSgrText(s), want);

  // A coloured blank at the far end of the screen is something to show.
  s.Put(80, 25, platform::Cell{' ', 0x70});
  std::string text = platform::ScreenAsSgrText(s);
  std::size_t lines = 0;
  for (char c : text) lines += c == '\n';
  EXPECT_EQ(lines, 25u);
  EXPECT_NE(text.find("\x1b[0;30;47m \x1b[0m\n"), std::string::npos);
}

}  // namespace
