// The one-liner wall, a door built on the kit alone, in whole calls through
// door-node (--door): an ANSI and a plain caller write on the wall with the
// menu, and eight callers on eight nodes write at once without losing a line.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "support/demo_bbs.h"

namespace {

namespace fs = std::filesystem;

struct CallCase {
  const char* name;
  const char* terminal;  // door-node's option for the caller's terminal
  const char* choose;    // the keys that choose "Write on the wall" from the menu
  const char* quit;      // the keys that choose "Quit"
};

class WallCall : public ::testing::TestWithParam<CallCase> {};

TEST_P(WallCall, TheCallerWritesALineAndSeesIt) {
  const CallCase& c = GetParam();
  e2e::ExampleDoorDir wall("wall");
  e2e::DemoBbs bbs({"--door", wall.Door(), c.terminal});
  e2e::TelnetCaller caller(bbs.Port());
  ASSERT_TRUE(e2e::AnswerNamePrompt(caller));
  ASSERT_TRUE(caller.WaitFor("The wall is bare")) << caller.Data();
  // The menu is whole with its last button; the line's prompt with its text.
  ASSERT_TRUE(caller.WaitFor(" Quit "));
  caller.Types(c.choose);
  ASSERT_TRUE(caller.WaitFor("Your line: "));
  caller.Types("Hello wall\r");
  ASSERT_TRUE(caller.WaitFor("Demo Caller 1: Hello wall"));
  // The wall shown again with the line, and the menu again after it.
  const std::size_t shown = caller.Data().find("Demo Caller 1: Hello wall");
  ASSERT_TRUE(caller.WaitFor(" Quit ", 15000, shown));
  caller.Types(c.quit);
  ASSERT_TRUE(caller.WaitFor("Back to the BBS..."));
  ASSERT_TRUE(caller.WaitClosed(20000));
  ASSERT_TRUE(bbs.WaitOutput("node 1: Demo Caller 1 from 127.0.0.1 ended, exit code 0")) << bbs.Output();
  EXPECT_EQ(wall.File("WALL.DAT"), "Demo Caller 1: Hello wall\r\n");
  EXPECT_NE(bbs.Log().find("Wrote on the wall"), std::string::npos) << bbs.Log();
  const bool ansi = std::string(c.terminal) == "--ansi";
  EXPECT_EQ(caller.Data().find("\x1b[") != std::string::npos, ansi);
}

INSTANTIATE_TEST_SUITE_P(Terminals, WallCall,
                         ::testing::Values(CallCase{"ansi_enter_and_cursor_keys", "--ansi", "\r", "\x1b[C\r"},
                                           CallCase{"plain_letter_keys", "--plain", "w", "q"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WallDoorE2E, EightNodesWriteAtOnceAndNoLineIsLost) {
  e2e::ExampleDoorDir wall("wall");
  e2e::DemoBbs bbs({"--door", wall.Door(), "--nodes", "8"});
  std::vector<std::unique_ptr<e2e::TelnetCaller>> callers;
  for (int i = 0; i < 8; ++i) {
    callers.push_back(std::make_unique<e2e::TelnetCaller>(bbs.Port()));
    ASSERT_TRUE(e2e::AnswerNamePrompt(*callers.back())) << i;
    ASSERT_TRUE(callers.back()->WaitFor(" Quit ")) << i;
  }
  for (auto& c : callers) c->Types("w");
  for (auto& c : callers) ASSERT_TRUE(c->WaitFor("Your line: "));
  // Every Enter at once: eight changes of WALL.DAT meet at its lock.
  for (int i = 0; i < 8; ++i) callers[i]->Types("line of node " + std::to_string(i + 1) + "\r");
  // Each caller's menu again, after the line it wrote.
  for (std::size_t i = 0; i < callers.size(); ++i) {
    const std::string own = "line of node " + std::to_string(i + 1);
    ASSERT_TRUE(callers[i]->WaitFor(own)) << i;
    ASSERT_TRUE(callers[i]->WaitFor(" Quit ", 15000, callers[i]->Data().rfind(own))) << i;
  }
  for (auto& c : callers) c->Types("q");
  for (auto& c : callers) ASSERT_TRUE(c->WaitClosed(20000));
  const std::string text = wall.File("WALL.DAT");
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 8) << text;
  EXPECT_EQ(std::count(text.begin(), text.end(), '\r'), 8) << text;
  for (int n = 1; n <= 8; ++n) {
    const std::string line = "Demo Caller " + std::to_string(n) + ": line of node " + std::to_string(n) + "\r\n";
    EXPECT_NE(text.find(line), std::string::npos) << line << text;
  }
  for (const auto& e : fs::directory_iterator(fs::path(wall.Door()).parent_path())) {
    const std::string name = e.path().filename();
    EXPECT_TRUE(name == "wall" || name == "WALL.DAT" || name == "WALL.LCK") << name;  // no new file left behind
  }
}

}  // namespace
