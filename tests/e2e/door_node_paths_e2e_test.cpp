// door-node's paths as a sysop types them: README's wall command with its
// relative --door, run as written from the directory above build/ (here a
// fresh one holding copies of the programs), the tree left to its default
// in the user's state directory (XDG_STATE_HOME set to one of the test's own).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/demo_bbs.h"

namespace {

namespace fs = std::filesystem;

TEST(DoorNodePathsE2E, ReadmesWallCommandAsWritten) {
  const std::string top = e2e::FreshDir("wall-command");
  fs::create_directories(top + "/build/bin");
  for (const char* program : {"door-node", "wall"}) fs::copy_file(e2e::BinDir() + "/" + program, top + "/build/bin/" + program);
  e2e::DoorOptions d;
  {
    e2e::Listening node = e2e::StartListening([&](int port) {
      // README: build/bin/door-node --door build/bin/wall (and a port of the test's own)
      d.program = "build/bin/door-node";
      d.args = {"--door", "build/bin/wall", "--port", std::to_string(port)};
      d.cwd = top;
      d.env = {{"XDG_STATE_HOME", top + "/state"}};
      d.stdoutFile = top + "/door-node.out";
      d.stderrFile = top + "/door-node.err";
      return d;
    });
    ASSERT_TRUE(node.process) << e2e::ReadFile(d.stderrFile);
    {
      e2e::TelnetCaller caller(node.port);
      ASSERT_TRUE(e2e::AnswerNamePrompt(caller, "Wall Caller")) << e2e::ReadFile(d.stderrFile);
      EXPECT_TRUE(caller.WaitFor("Write on the wall")) << e2e::ReadFile(d.stderrFile) << caller.Data();
      // The menu's last button: the wall is whole and reads its keys.
      EXPECT_TRUE(caller.WaitFor(" Quit ")) << caller.Data();
      caller.Types("q");
      EXPECT_TRUE(caller.WaitClosed());
    }
    node.process->Signal(SIGTERM);
    EXPECT_EQ(node.process->Wait(10000), 0);
  }
  const std::string out = e2e::ReadFile(d.stdoutFile);
  EXPECT_NE(out.find("tree " + top + "/state/qova/door-node)"), std::string::npos) << out;
  EXPECT_NE(out.find("node 1: Wall Caller from 127.0.0.1 ended, exit code 0"), std::string::npos) << out;
  EXPECT_EQ(e2e::ReadFile(d.stderrFile), "");
  EXPECT_TRUE(fs::exists(top + "/state/qova/door-node/node1/EXITINFO.BBS"));
  fs::remove_all(top);
}

// A --door that is not there is named as the absolute path door-node looked
// for, whatever the directory it was given from.
TEST(DoorNodePathsE2E, AMissingRelativeDoorIsNamedInFull) {
  const std::string top = e2e::FreshDir("door-missing");
  e2e::DoorOptions d;
  d.program = e2e::BinDir() + "/door-node";
  d.args = {"--door", "build/bin/nowhere", "--port", std::to_string(e2e::FreePort()), "--tree", top + "/tree"};
  d.cwd = top;
  d.stderrFile = top + "/door-node.err";
  {
    e2e::DoorProcess node(d);
    EXPECT_EQ(node.Wait(10000), 1);
  }
  EXPECT_EQ(e2e::ReadFile(d.stderrFile),
            "door-node: the door program " + top + "/build/bin/nowhere cannot be found: No such file or directory\n");
  EXPECT_FALSE(fs::exists(top + "/tree"));
  fs::remove_all(top);
}

}  // namespace
