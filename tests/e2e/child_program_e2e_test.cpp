// The sysop's shell key on the built door: the command interpreter runs on
// the sysop's terminal while the caller stays on line and is told, and the
// door's screen and status line come back afterwards.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "support/rumour_screens.h"
#include "support/sysop_seat_call.h"

namespace {

namespace fs = std::filesystem;

const std::string kAltJ = "\x1bj";
const std::string kPrompt = "door-shell$ ";
const std::string kLeave = "The sysop has gone to DOS, please wait...";  // prompt 72 of the tree
const std::string kBack = "The sysop is back.";                          // prompt 73

struct Cells {
  std::string text[26];
  std::string attrs[26];
};

Cells SysopCells(e2e::SysopSeatCall& call) {
  Cells c;
  for (int row = 1; row <= 25; ++row) {
    c.text[row] = call.SysopRow(row);
    for (int col = 1; col <= 80; ++col) c.attrs[row] += char(call.Door().SysopScreen().Attr(col, row));
  }
  return c;
}

bool CallerSeesTheSame(e2e::SysopSeatCall& call, int row) {
  for (int col = 1; col <= 80; ++col)
    if (call.CallerScreen().Char(col, row) != call.Door().SysopScreen().Char(col, row) ||
        call.CallerScreen().Attr(col, row) != call.Door().SysopScreen().Attr(col, row))
      return false;
  return true;
}

TEST(ChildProgramE2E, DosShellKeyRunsTheShellOnTheSysopsTerminalAndGivesTheCallBack) {
  e2e::SysopSeatCall call;
  call.Start({{"COMSPEC", "/bin/sh"}, {"PS1", kPrompt}});
  ASSERT_TRUE(call.WaitCaller("Enter Rumour")) << call.CallerTail();
  ASSERT_TRUE(call.WaitSysopRow(25, "[F9]=Help"));
  ASSERT_TRUE(call.WaitCaller(e2e::kRumourPromptAnsi)) << call.CallerTail();
  ASSERT_TRUE(call.SeatsAgree());
  const Cells before = SysopCells(call);
  const std::size_t from = call.Caller().Received().size();

  call.Door().SysopTypes(kAltJ);
  ASSERT_TRUE(call.WaitCaller(kLeave, 5000, from)) << call.CallerTail();
  // The shell has the sysop's terminal, on a cleared screen.
  ASSERT_TRUE(call.WaitSysopRow(1, kPrompt, 5000)) << call.SysopRow(1);
  EXPECT_EQ(call.SysopRow(1).rfind(kPrompt, 0), 0u) << call.SysopRow(1);
  for (int row = 2; row <= 25; ++row) EXPECT_EQ(call.SysopRow(row), std::string(80, ' ')) << "row " << row;

  call.Door().SysopTypes("echo shell-was-here > marker; exit\r");
  ASSERT_TRUE(call.WaitCaller(kBack, 10000, from)) << call.CallerTail();
  ASSERT_TRUE(call.WaitSysopRow(22, kBack));
  // The sysop's screen is whole again: the caller's picture, and the status line as before.
  call.Until([&] {
    return call.SeatsAgree(0) && call.SysopRow(24) == before.text[24] && call.SysopRow(25) == before.text[25];
  });
  EXPECT_EQ(e2e::ReadFile(call.NodeDir() + "marker"), "shell-was-here\n");

  // The caller got the two texts, each on a line of its own, and nothing of the shell.
  const std::string got = std::regex_replace(call.Caller().Received().substr(from), std::regex("\x1b\\[[0-9;]*m"), "");
  EXPECT_EQ(got, "\r\n" + kLeave + "\r\n\r\n" + kBack + "\r\n");
  EXPECT_EQ(call.CallerRow(20).rfind(kLeave, 0), 0u) << call.CallerRow(20);
  EXPECT_EQ(call.CallerRow(22).rfind(kBack, 0), 0u) << call.CallerRow(22);
  EXPECT_EQ(call.CallerScreen().Attr(1, 20), 0x0A);  // the prompts' light green

  // The sysop's screen is back: rows 1-23 as the caller has them (the two
  // texts on rows 20 and 22 included), everything else as before the key,
  // the status line of page 1 in its colours.
  const Cells after = SysopCells(call);
  for (int row = 1; row <= 25; ++row) {
    SCOPED_TRACE("row " + std::to_string(row));
    if (row <= 23) {
      EXPECT_TRUE(CallerSeesTheSame(call, row)) << call.SysopRow(row) << "\n" << call.CallerRow(row);
    }
    if (row == 20 || row == 22) continue;
    EXPECT_EQ(after.text[row], before.text[row]);
    EXPECT_EQ(after.attrs[row], before.attrs[row]);
  }

  call.Caller().Send("After the shell\r");
  ASSERT_TRUE(call.WaitCaller("Save Rumour", 15000, from));
  call.Caller().Send("\r");
  EXPECT_EQ(call.WaitExit(), 0) << call.CallerTail();
  EXPECT_NE(e2e::ReadFile(call.RumourFile()).find("After the shell\r\n"), std::string::npos);
  EXPECT_TRUE(call.ExitInfoWrittenBack());
  EXPECT_FALSE(call.UserDoesExists());
}

// A sysop command key runs the command of CONFIG.RA with the caller's name
// in it. The name is the caller's choice: it reaches the program as plain
// text inside the arguments the sysop's template shaped, and nothing in it
// is run by a shell.
TEST(ChildProgramE2E, SysopCommandKeyPassesTheCallersNameAsPlainArguments) {
  bbstree::TreeOptions o = e2e::SysopSeatCall::RemoteCaller();
  o.name = "Bob; touch pwned";
  e2e::SysopSeatCall call(o);
  // The sysop's command 1 is a program found through PATH: a script that
  // writes each argument it got on a line, in brackets, to args.txt, and
  // whether the caller's line (fd 3) is still there for it.
  bbstree::WriteText(call.DoorDir() + "record-args",
                     "#!/bin/sh\n"
                     "{ for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done\n"
                     "  if [ -e /dev/fd/3 ]; then echo line-open; fi; } > args.tmp\n"
                     "mv args.tmp args.txt\n");
  fs::permissions(call.DoorDir() + "record-args", fs::perms::owner_all);
  call.ChangeConfig([](ConfigImage& config) { config.Set(config::sysopMacro1, PString("record-args *F *L")); });

  const char* path = std::getenv("PATH");
  call.Start({{"PATH", call.DoorDir() + ":" + (path ? path : "/usr/bin:/bin")}});
  ASSERT_TRUE(call.WaitCaller("Enter Rumour")) << call.CallerTail();
  ASSERT_TRUE(call.WaitSysopRow(25, "[F9]=Help"));
  const std::size_t from = call.Caller().Received().size();
  call.Door().SysopTypes("\x1b[1;3P");  // Alt-F1
  ASSERT_TRUE(call.WaitCaller("Running a sysop command, please wait...", 5000, from)) << call.CallerTail();
  ASSERT_TRUE(call.Until([&] { return fs::exists(call.NodeDir() + "args.txt"); }, 10000));
  // A page key is answered only once the command has ended.
  call.Door().SysopTypes("\x1bOR");  // F3
  ASSERT_TRUE(call.WaitSysopRow(24, "UpLoads: ", 10000)) << call.SysopRow(24);
  EXPECT_EQ(e2e::ReadFile(call.NodeDir() + "args.txt"), "[Bob;]\n[touch pwned]\nline-open\n");
  EXPECT_FALSE(fs::exists(call.NodeDir() + "pwned"));
  EXPECT_FALSE(fs::exists(call.DoorDir() + "pwned"));

  call.Door().SysopTypes("\x1bq");
  EXPECT_EQ(call.WaitExit(), 0) << call.CallerTail();
  EXPECT_TRUE(call.ExitInfoWrittenBack({"statusLine"}));
}

}  // namespace
