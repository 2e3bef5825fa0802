// What one caller writes on the wall reaches the next caller as text: a line
// of the BBS's display codes written through door-node, and a caller's name
// from EXITINFO.BBS holding a code that would show a file, both judged on
// the next caller's screen by libvterm.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/demo_bbs.h"
#include "support/e2e_door.h"
#include "support/vterm_screen.h"

namespace {

namespace fs = std::filesystem;

// The wall door copied into dir, where its WALL.DAT goes; with owned, dir
// is removed again at the end.
class WallCopy {
 public:
  WallCopy(const std::string& dir, bool owned) : dir_(dir), owned_(owned) {
    fs::copy_file(e2e::BinDir() + "/wall", Door());
  }
  ~WallCopy() {
    std::error_code ec;
    if (owned_) fs::remove_all(dir_, ec);
  }
  WallCopy(const WallCopy&) = delete;
  WallCopy& operator=(const WallCopy&) = delete;
  std::string Door() const { return dir_ + "/wall"; }
  std::string Wall() const { return e2e::ReadFile(dir_ + "/WALL.DAT"); }

 private:
  std::string dir_;
  bool owned_;
};

// Writes line on the wall from the menu (shown whole: its last button is
// there), as the first caller does; returns with the menu drawn again.
void WriteOnTheWall(e2e::TelnetCaller& caller, const std::string& line) {
  std::size_t from = caller.Data().size();
  caller.Types("w");
  ASSERT_TRUE(caller.WaitFor("Your line: ", 15000, from)) << caller.Data();
  from = caller.Data().size();
  caller.Types(line + "\r");
  ASSERT_TRUE(caller.WaitFor(" Quit ", 15000, from)) << caller.Data();
}

TEST(WallCallerTextE2E, ALineOfCodesReachesTheNextCallerAsTheCharactersItIs) {
  const WallCopy wall(e2e::FreshDir("wall-codes"), true);
  e2e::DemoBbs bbs({"--door", wall.Door()});
  const std::string clearAndMove = "`S:`G30,10:`F12:HACKED";
  const std::string redOnRed = "`B4:`F4:`S:";
  {
    e2e::TelnetCaller first(bbs.Port());
    ASSERT_TRUE(e2e::AnswerNamePrompt(first));
    ASSERT_TRUE(first.WaitFor(" Quit ")) << first.Data();
    WriteOnTheWall(first, clearAndMove);
    WriteOnTheWall(first, redOnRed);
    first.Types("q");
    ASSERT_TRUE(first.WaitClosed(20000));
  }
  ASSERT_TRUE(bbs.WaitOutput("ended, exit code 0")) << bbs.Output();
  EXPECT_EQ(wall.Wall(), "Demo Caller 1: " + clearAndMove + "\r\nDemo Caller 1: " + redOnRed + "\r\n");

  e2e::TelnetCaller next(bbs.Port());
  ASSERT_TRUE(e2e::AnswerNamePrompt(next));
  ASSERT_TRUE(next.WaitFor(" Quit ")) << next.Data();
  vtjudge::TerminalScreen screen;
  screen.Feed(next.Data());
  // The wall's heading above the lines is still there: nothing cleared the screen.
  EXPECT_NE(screen.RowText(1).find("The One-Liner Wall"), std::string::npos) << screen.RowText(1);
  EXPECT_EQ(screen.RowText(4).substr(0, 15 + clearAndMove.size()), "Demo Caller 1: " + clearAndMove);
  EXPECT_EQ(screen.RowText(5).substr(0, 15 + redOnRed.size()), "Demo Caller 1: " + redOnRed);
  EXPECT_EQ(screen.RowText(10).find("HACKED"), std::string::npos) << screen.RowText(10);
  // Each line in the wall's own colours (light cyan, then cyan, on black), not red on red.
  EXPECT_EQ(screen.Attr(20, 4), 0x0B);
  EXPECT_EQ(screen.Attr(20, 5), 0x03);
  next.Types("q");
  ASSERT_TRUE(next.WaitClosed(20000));
}

void WriteWhole(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// EXITINFO.BBS's name field (a Pascal string of 35 at offset 241).
std::string WithName(std::string exitInfo, const std::string& name) {
  exitInfo[241] = static_cast<char>(name.size());
  exitInfo.replace(242, name.size(), name);
  return exitInfo;
}

TEST(WallCallerTextE2E, ACallersNameWithAFileCodeShowsNoFileToTheNextCaller) {
  e2e::DoorBbs bbs("wall-name");
  const WallCopy wall(bbs.DoorDir().substr(0, bbs.DoorDir().size() - 1), false);  // the BBS removes it
  // Beside the caller's files, where the door starts: "^K!NAME|" would show it.
  const std::string secret = "SECRET.TXT";
  WriteWhole(bbs.NodeDir(1) + secret, "the sysop's secret\r\n");
  const std::string name = "\x0b!" + secret + "|";
  e2e::DoorCallOptions options;
  options.program = wall.Door();
  {
    WriteWhole(bbs.NodeDir(1) + "EXITINFO.BBS", WithName(bbs.FreshNodeFiles(1), name));
    e2e::DoorCall call(bbs, 1, options);
    ASSERT_TRUE(call.Caller().WaitFor(" Quit ")) << call.Diagnostics();
    std::size_t from = call.Caller().Received().size();
    call.Caller().Send("w");
    ASSERT_TRUE(call.Caller().WaitFor("Your line: ", 15000, from)) << call.Diagnostics();
    from = call.Caller().Received().size();
    call.Caller().Send("hello\r");
    ASSERT_TRUE(call.Caller().WaitFor(" Quit ", 15000, from)) << call.Diagnostics();
    call.Caller().Send("q");
    ASSERT_EQ(call.WaitExit(20000), 0) << call.Diagnostics();
  }
  ASSERT_EQ(wall.Wall(), name + ": hello\r\n");

  bbs.FreshNodeFiles(1);
  e2e::DoorCall next(bbs, 1, options);
  ASSERT_TRUE(next.Caller().WaitFor(" Quit ")) << next.Diagnostics();
  vtjudge::TerminalScreen screen;
  screen.Feed(next.Caller().Received());
  EXPECT_EQ(next.Caller().Received().find("the sysop's secret"), std::string::npos) << next.Caller().Received();
  EXPECT_EQ(screen.RowText(4).substr(0, secret.size() + 9), "!" + secret + "|: hello");
  next.Caller().Send("q");
  ASSERT_EQ(next.WaitExit(20000), 0) << next.Diagnostics();
}

}  // namespace
