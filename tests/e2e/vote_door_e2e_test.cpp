// The voting booth, a door built on the kit alone, in whole calls through
// door-node (--door): an ANSI and a plain caller vote and see the results,
// and four callers on four nodes vote at once while one sends another a
// node message.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "support/demo_bbs.h"

namespace {

namespace fs = std::filesystem;

struct CallCase {
  const char* name;
  const char* terminal;  // door-node's option for the caller's terminal
  const char* vote;      // the keys that open the vote
  const char* second;    // the keys that choose the second choice
  const char* results;   // the keys that show the results
  const char* quit;      // the keys that leave (and say yes)
};

class VoteCall : public ::testing::TestWithParam<CallCase> {};

TEST_P(VoteCall, TheCallerVotesAndSeesTheResults) {
  const CallCase& c = GetParam();
  e2e::ExampleDoorDir booth("vote");
  e2e::DemoBbs bbs({"--door", booth.Door(), c.terminal});
  e2e::TelnetCaller caller(bbs.Port());
  ASSERT_TRUE(e2e::AnswerNamePrompt(caller));
  ASSERT_TRUE(caller.WaitFor("Which door should the BBS add next?")) << caller.Data();
  ASSERT_TRUE(caller.WaitFor(" Quit "));
  caller.Types(c.vote);
  ASSERT_TRUE(caller.WaitFor("More one-liners")) << caller.Data();
  caller.Types(c.second);
  // The booth's screen again once the vote is stored (the window's close
  // puts the menu back before it), then its menu.
  const std::size_t voted = caller.Data().rfind("More one-liners");
  ASSERT_TRUE(caller.WaitFor("The Voting Booth", 15000, voted));
  ASSERT_TRUE(caller.WaitFor(" Quit ", 15000, caller.Data().rfind("The Voting Booth")));
  caller.Types(c.results);
  ASSERT_TRUE(caller.WaitFor("A chess door: 1 vote (yours)")) << caller.Data();
  ASSERT_TRUE(caller.WaitFor("Press a key"));
  caller.Types("x");
  ASSERT_TRUE(caller.WaitFor(" Quit ", 15000, caller.Data().rfind("Press a key")));
  caller.Types(c.quit);
  ASSERT_TRUE(caller.WaitFor("Leave the voting booth?"));
  caller.Types("y");
  ASSERT_TRUE(caller.WaitFor("Thanks for voting."));
  ASSERT_TRUE(caller.WaitClosed(20000));
  ASSERT_TRUE(bbs.WaitOutput("node 1: Demo Caller 1 from 127.0.0.1 ended, exit code 0")) << bbs.Output();
  EXPECT_EQ(booth.File("VOTES.DAT"), "2|Demo Caller 1\r\n");
  EXPECT_NE(bbs.Log().find("Voted for A chess door"), std::string::npos) << bbs.Log();
  const bool ansi = std::string(c.terminal) == "--ansi";
  EXPECT_EQ(caller.Data().find("\x1b[") != std::string::npos, ansi);
}

INSTANTIATE_TEST_SUITE_P(Terminals, VoteCall,
                         ::testing::Values(CallCase{"ansi_cursor_keys", "--ansi", "\r", "\x1b[B\r", "\x1b[B\r",
                                                    "\x1b[K\r"},
                                           CallCase{"plain_numbers", "--plain", "1", "2", "2", "6"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(VoteDoorE2E, FourNodesVoteAtOnceAndAMessageReachesAnotherNode) {
  e2e::ExampleDoorDir booth("vote");
  e2e::DemoBbs bbs({"--door", booth.Door(), "--nodes", "4"});
  std::vector<std::unique_ptr<e2e::TelnetCaller>> callers;
  for (int i = 0; i < 4; ++i) {
    callers.push_back(std::make_unique<e2e::TelnetCaller>(bbs.Port()));
    ASSERT_TRUE(e2e::AnswerNamePrompt(*callers.back())) << i;
    ASSERT_TRUE(callers.back()->WaitFor(" Quit ")) << i;
  }
  for (auto& c : callers) c->Types("v");
  for (auto& c : callers) ASSERT_TRUE(c->WaitFor("More one-liners"));
  // Every vote at once: four changes of VOTES.DAT meet at its lock.
  for (std::size_t i = 0; i < callers.size(); ++i) callers[i]->Types(std::to_string(i % 3 + 1));
  // Each booth's screen again once its vote is stored, then its menu.
  for (auto& c : callers) {
    ASSERT_TRUE(c->WaitFor("The Voting Booth", 15000, c->Data().rfind("More one-liners")));
    ASSERT_TRUE(c->WaitFor(" Quit ", 15000, c->Data().rfind("The Voting Booth")));
  }
  const std::string votes = booth.File("VOTES.DAT");
  EXPECT_EQ(std::count(votes.begin(), votes.end(), '\n'), 4) << votes;
  for (int n = 1; n <= 4; ++n) {
    const std::string line = std::to_string((n - 1) % 3 + 1) + "|Demo Caller " + std::to_string(n) + "\r\n";
    EXPECT_NE(votes.find(line), std::string::npos) << line << votes;
  }

  // Node 1 sends node 2 a message: node 2 is the first of the others.
  e2e::TelnetCaller& first = *callers[0];
  first.Types("m");
  ASSERT_TRUE(first.WaitFor("Node 2: Demo Caller 2")) << first.Data();
  ASSERT_TRUE(first.WaitFor("Node 4: Demo Caller 4"));
  first.Types("\r");
  ASSERT_TRUE(first.WaitFor("Message: "));
  first.Types("see you on the wall\r");
  ASSERT_TRUE(first.WaitFor("Your message waits for node 2.")) << first.Data();
  // Node 2 meets it at its next clear screen: after the results.
  e2e::TelnetCaller& second = *callers[1];
  const std::size_t before = second.Data().size();
  second.Types("r");
  ASSERT_TRUE(second.WaitFor("Press a key", 15000, before));
  second.Types("x");
  ASSERT_TRUE(second.WaitFor("Message from Demo Caller 1 (node 1):", 15000, before)) << second.Data().substr(before);
  ASSERT_TRUE(second.WaitFor("see you on the wall", 15000, before));
  second.Types("\r");
  ASSERT_TRUE(second.WaitFor(" Quit ", 15000, second.Data().rfind("see you on the wall")));

  first.Types("x");
  for (auto& c : callers) {
    c->Types("q");
    ASSERT_TRUE(c->WaitFor("Leave the voting booth?"));
    c->Types("y");
  }
  for (auto& c : callers) ASSERT_TRUE(c->WaitClosed(20000));
  ASSERT_TRUE(bbs.WaitOutputCount("ended, exit code 0", 4)) << bbs.Output();
}

// --check shows what VOTE.CFG holds, or its errors with their lines.
TEST(VoteDoorE2E, CheckShowsWhatVoteCfgHolds) {
  struct Case {
    const char* config;
    int code;
    std::vector<std::string> want;  // lines of the report, FILE for VOTE.CFG's path
  };
  const Case cases[] = {
      {"Question = Tea or coffee?\nChoices = Tea | Coffee\nMaxMinutes = 20\n", 0,
       {"FILE:", "  Question = Tea or coffee?", "  Choices = Tea | Coffee", "  MaxMinutes = 20", "choices: 2"}},
      {"Question = Tea?\nMaxMinutes = lots\n", 1,
       {"FILE:", "  Question = Tea?", "  MaxMinutes = lots", "FILE:2: MaxMinutes: minutes from 1 to 1440, not \"lots\""}},
  };
  for (const Case& c : cases) {
    e2e::ExampleDoorDir booth("vote");
    const std::string root = e2e::FreshDir("vote-check");
    ASSERT_EQ(e2e::RunProgram({e2e::BinDir() + "/ra-files", "make", root + "/bbs"}), 0);
    const std::string config = booth.Door().substr(0, booth.Door().rfind('/') + 1) + "VOTE.CFG";
    std::ofstream(config) << c.config;
    e2e::DoorOptions d;
    d.program = booth.Door();
    d.args = {"--check"};
    d.cwd = root + "/bbs/node1";
    d.env = {{"RA", root + "/bbs/ra/"}, {"DOOR_LOCAL", "none"}};
    d.stdoutFile = root + "/out";
    d.stderrFile = root + "/err";
    {
      e2e::DoorProcess door(d);
      EXPECT_EQ(door.Wait(20000), c.code) << c.config;
    }
    const std::string out = e2e::ReadFile(root + "/out");
    std::string want;
    for (std::string line : c.want) {
      for (std::size_t at; (at = line.find("FILE")) != std::string::npos;) line.replace(at, 4, config);
      want += line + "\n";
    }
    EXPECT_NE(out.find(want), std::string::npos) << out;
    std::error_code ec;
    fs::remove_all(root, ec);
  }
}

}  // namespace
