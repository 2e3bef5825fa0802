// door-node with many callers: 200 callers at once on 200 nodes, every
// call whole; an idle door-node that makes no system call while nothing
// happens (the activity log followed by inotify, a door's end a signal);
// and the limits on callers per address, connects per minute and logins
// at once, each refused caller told which.
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/demo_bbs.h"
#include "support/e2e_door.h"
#include "support/syscall_trace.h"

namespace {

namespace fs = std::filesystem;
using e2e::DemoBbs;

double Now() {
  return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

TEST(DoorNodeManyE2E, TwoHundredCallersAtOnceOnTwoHundredNodes) {
  constexpr int kCallers = 200;
  DemoBbs bbs({"--nodes", "200", "--logins", "200"});
  std::vector<std::unique_ptr<e2e::TelnetCaller>> callers;
  for (int i = 0; i < kCallers; ++i) {
    callers.push_back(std::make_unique<e2e::TelnetCaller>(bbs.Port(), 10000,
                                                          e2e::CallerTerminalProfile{.type = "ANSI", .columns = 80, .rows = 25}));
    ASSERT_TRUE(callers.back()->Connected()) << i;
  }
  for (int i = 0; i < kCallers; ++i) ASSERT_TRUE(e2e::AnswerNamePrompt(*callers[i], "Many " + std::to_string(i), 60000)) << i;
  for (int i = 0; i < kCallers; ++i) ASSERT_TRUE(callers[i]->WaitFor("Enter Rumour", 120000)) << i;
  for (int i = 0; i < kCallers; ++i) callers[i]->Close();
  EXPECT_TRUE(bbs.WaitOutputCount(" ended, exit code ", kCallers, 120000)) << bbs.Output();
  EXPECT_EQ(bbs.Output().find("busy"), std::string::npos);
  // Every node had its caller.
  for (int node : {1, 100, 200})
    EXPECT_NE(bbs.Output().find("node " + std::to_string(node) + ": Many "), std::string::npos) << node;
}

TEST(DoorNodeManyE2E, AnIdleDoorNodeMakesNoSystemCall) {
  ASSERT_FALSE(e2e::ProgramOnPath("strace").empty()) << "strace is needed (scripts/deps installs it)";
  const std::string root = e2e::FreshDir("node-idle");
  fs::create_directories(root + "/bin");
  fs::copy_file(e2e::BinDir() + "/rumour", root + "/bin/rumour");
  fs::copy_file(e2e::BinDir() + "/door-node", root + "/bin/door-node");
  const std::string tree = root + "/bbs", trace = root + "/node.trace";
  e2e::Listening node = e2e::StartListening([&](int port) {
    std::vector<std::string> argv = e2e::StraceCommand(trace);
    argv.insert(argv.end(), {root + "/bin/door-node", "--port", std::to_string(port), "--tree", tree});
    e2e::DoorOptions o;
    o.program = argv[0];
    o.args.assign(argv.begin() + 1, argv.end());
    o.stdoutFile = root + "/out";
    o.stderrFile = root + "/err";
    return o;
  });
  ASSERT_TRUE(node.process) << e2e::ReadFile(root + "/err");
  // A call first, so the idle time comes after a door's end and its log lines.
  {
    e2e::TelnetCaller caller(node.port);
    ASSERT_TRUE(e2e::AnswerNamePrompt(caller, "Idle Ida"));
    ASSERT_TRUE(caller.WaitFor("Enter Rumour")) << caller.Data();
  }
  for (int i = 0; i < 400 && e2e::ReadFile(root + "/out").find(" ended, exit code ") == std::string::npos; ++i)
    usleep(25000);
  ASSERT_NE(e2e::ReadFile(root + "/out").find(" ended, exit code "), std::string::npos);
  usleep(300000);  // its last lines shown, door-node waits
  const double from = Now();
  usleep(1500000);
  const double to = Now();
  const int self = std::atoi(e2e::ReadFile(tree + "/door-node.lock").c_str());
  ASSERT_GT(self, 0);
  ::kill(self, SIGTERM);
  EXPECT_NE(node.process->Wait(20000), -1);
  int calls = 0;
  std::string seen;
  for (const e2e::SyscallEvent& e : e2e::ReadStraceFile(trace))
    if (e.pid == self && e.time >= from && e.time < to) {
      ++calls;
      seen += e.name + " ";
    }
  EXPECT_EQ(calls, 0) << seen;
  fs::remove_all(root);
}

TEST(DoorNodeManyE2E, CallersOverALimitAreToldWhich) {
  struct Case {
    const char* label;
    std::vector<std::string> options;
    std::string told;  // what the caller over the limit reads
  };
  const Case cases[] = {
      {"calls per address", {"--per-address", "2"}, "Too many calls from your address at once, call again later."},
      {"connects per minute", {"--connects-per-minute", "2"},
       "Too many calls from your address this minute, call again later."},
      {"logins at once", {"--logins", "2"}, "Too many callers are logging in, call again in a moment."},
  };
  for (const Case& c : cases) {
    DemoBbs bbs(c.options);
    // Two callers at the name prompt are within every limit.
    e2e::TelnetCaller first(bbs.Port()), second(bbs.Port());
    ASSERT_TRUE(first.WaitFor("Your name [")) << c.label;
    ASSERT_TRUE(second.WaitFor("Your name [")) << c.label;
    e2e::TelnetCaller third(bbs.Port());
    EXPECT_TRUE(third.WaitFor(c.told)) << c.label << ": " << third.Data();
    EXPECT_TRUE(third.WaitClosed()) << c.label;
    EXPECT_TRUE(bbs.WaitOutput("busy: a caller from 127.0.0.1 turned away: " + c.told)) << c.label << bbs.Output();
  }
}

}  // namespace
