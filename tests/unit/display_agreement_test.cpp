// Displayed files on an ANSI caller's terminal: the caller's screen, judged
// by libvterm from every byte the caller received, and the door's screen
// memory show the same 80 x 25 picture, characters and colours, for files
// written in ANSI and for files written with the door's own backquote and
// control codes.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "comm/fossil_port.h"
#include "comm/terminal.h"
#include "services/display_file.h"
#include "support/door_screen_fixture.h"
#include "support/vterm_screen.h"

using namespace qova::rt;

namespace {

struct ShownFile {
  const char* name;
  std::string bytes;
};
void PrintTo(const ShownFile& c, std::ostream* os) { *os << c.name; }

class DisplayAgreement : public screentest::DoorScreenTest, public ::testing::WithParamInterface<ShownFile> {};

std::string Scroller(int n) {
  std::string s;
  for (int i = 1; i <= n; ++i) s += "`F" + std::to_string(i % 16) + ":Line " + std::to_string(i) + "`F7: done\r\n";
  return s;
}

TEST_P(DisplayAgreement, CallerAndDoorShowTheSamePicture) {
  StartCaller(Emulation::kAnsi);
  ASSERT_TRUE(CarrierPresent()) << "the caller's line is up (carrier)";
  door.exitInfo.Set(exitinfo::timeLimit, 37);
  door.exitInfo.Set(exitinfo::userName, PString("Ann Caller"));
  door.exitInfo.Set(exitinfo::screenLength, 0);  // no pauses: the prompt is not part of the picture
  {
    std::ofstream out(root_ / "PIC.ANS", std::ios::binary);
    out << GetParam().bytes;
  }
  // Both screens start cleared, cursor at home.
  DoorClrScr();
  ASSERT_EQ(DisplayFile(PString("PIC"), PString(), true), 0);

  vtjudge::TerminalScreen term;
  term.Feed(host_.Sent());
  std::vector<std::string> diffs;
  for (int r = 1; r <= 25 && diffs.size() < 12; ++r)
    for (int c = 1; c <= 80 && diffs.size() < 12; ++c) {
      platform::Cell mine = Scr().At(c, r);
      if (mine.ch != term.Char(c, r) || mine.attr != term.Attr(c, r)) {
        char buf[96];
        std::snprintf(buf, sizeof buf, "(%d,%d) door '%c' %02X, caller '%c' %02X", c, r, mine.ch, mine.attr,
                      term.Char(c, r), term.Attr(c, r));
        diffs.emplace_back(buf);
      }
    }
  std::string all;
  for (const auto& d : diffs) all += d + "\n";
  EXPECT_TRUE(diffs.empty()) << all;
  EXPECT_EQ(Scr().CursorCol(), term.CursorCol());
  EXPECT_EQ(Scr().CursorRow(), term.CursorRow());
}

INSTANTIATE_TEST_SUITE_P(
    Files, DisplayAgreement,
    ::testing::Values(
        ShownFile{"AnsiColoursAndMoves",
                  "\x1b[1;33mYellow\x1b[0m plain\r\n\x1b[5;10HMoved\x1b[44m blue\x1b[0m\x1b[K\r\n"
                  "\x1b[0;1;37;41m bright on red \x1b[0m\r\n\x1b[10;1H\x1b[32m\xC9\xCD\xCD\xBB\x1b[0m\r\n"},
        ShownFile{"BackquoteColours",
                  "`F14:Title`F7:\r\n`B1:`F15:white on blue`B0:`F7: back\r\n`H:bright`L:dim\r\n"
                  "`f12:lower-case letter`F7:\r\n``doubled and `5 as typed\r\n"},
        ShownFile{"BackquoteCursor",
                  "start`X20:at twenty\r\n`G10,10:at ten ten`G+2,+1:below\r\n`Y-3:`X1:up three\r\n"
                  "`G1,15:`D196,40:`G1,16:`F10:`D205,3:`F7:\r\n"},
        ShownFile{"ClearToEndOfLine",
                  "`B4:`F14:red row`E:`B0:`F7:\r\nxxxxxxxxxxxxxxxxxxxx\r`X5:`B2:\x0b\\`B0:\r\n"},
        ShownFile{"ControlCodes",
                  "Minutes left: \x0bO, node \x0bW\r\nHello \x06" "A (\x06W)\r\n\x0b[1FWhite on blue\x0b[07\r\n"
                  "\x0b]065 and on\r\n\x1b[1;31m\x06X\x1b[0m\r\n"},
        ShownFile{"ClearScreenThenText", "junk\r\n`S:`G1,1:after clear\r\n"},
        ShownFile{"Scrolling", Scroller(40)}),
    [](const ::testing::TestParamInfo<ShownFile>& info) { return std::string(info.param.name); });

}  // namespace
