// scripts/demo's own lines, run as README and the sysop typed them
// (in a directory of the test's own, the programs of this build in place of
// the demo's build): the local demo with its output piped, a second telnet
// demo beside a running one, and the demo tree's sysop command.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <ostream>
#include <string>

#include "ra-files/bbstree.h"
#include "support/demo_bbs.h"
#include "support/demo_script.h"
#include "support/rumour_screens.h"
#include "support/stream_caller.h"

using namespace qova::rt;

namespace {

namespace fs = std::filesystem;

// `scripts/demo` run in a terminal (a pseudo-terminal the test reads).
e2e::DoorOptions InATerminal(const e2e::DemoScript& demo) {
  e2e::DoorOptions d;
  d.program = demo.Script();
  d.cwd = demo.Top();
  d.sysopTerminal = true;
  return d;
}

// `scripts/demo 2>&1 | tee log`: the demo says on standard error (here
// through the pipe, into the log) that its output is no terminal and how to
// run it, and stops with 2 before building or making anything.
TEST(DemoScriptE2E, PipedLocalDemoSaysWhyAndHowToRunIt) {
  e2e::DemoScript demo;
  e2e::DoorOptions d;
  d.program = "/bin/bash";
  d.args = {"-c", "scripts/demo 2>&1 | tee log; exit ${PIPESTATUS[0]}"};
  d.cwd = demo.Top();
  d.stdoutFile = demo.Top() + "/terminal";
  {
    e2e::DoorProcess run(d);
    EXPECT_EQ(run.Wait(20000), 2);
  }
  const std::string log = e2e::ReadFile(demo.Top() + "/log");
  EXPECT_EQ(log.rfind("scripts/demo: standard output is not a terminal", 0), 0u) << log;
  EXPECT_NE(log.find("\n    scripts/demo\n"), std::string::npos) << log;
  EXPECT_NE(log.find("scripts/demo --telnet"), std::string::npos) << log;
  EXPECT_EQ(e2e::ReadFile(demo.Top() + "/terminal"), log);
  EXPECT_FALSE(demo.BuildAsked());
  EXPECT_FALSE(fs::exists(demo.LocalTree()));
}

struct SecondDemoCase {
  const char* label;
  enum class Port { kSame, kAnother, kBad } port;
  int code;
  const char* says;  // on standard error
};

void PrintTo(const SecondDemoCase& c, std::ostream* os) { *os << c.label; }

class SecondTelnetDemo : public ::testing::TestWithParam<SecondDemoCase> {};

// A caller is in the door of a running `scripts/demo --telnet PORT` when a
// second one is started: it stops with door-node's reason, and the running
// demo's tree (seat socket, the caller's files) is as it was; the first demo
// goes on serving.
TEST_P(SecondTelnetDemo, LeavesTheRunningDemosTreeAlone) {
  const SecondDemoCase& c = GetParam();
  e2e::DemoScript demo;
  e2e::DoorOptions first;
  e2e::Listening running = e2e::StartListening([&](int port) {
    first.program = demo.Script();
    first.args = {"--telnet", std::to_string(port)};
    first.cwd = demo.Top();
    first.stdoutFile = demo.Top() + "/first.out";
    first.stderrFile = demo.Top() + "/first.err";
    return first;
  });
  ASSERT_TRUE(running.process) << e2e::ReadFile(first.stderrFile);
  const int port = running.port;
  e2e::TelnetCaller caller(port);
  ASSERT_TRUE(e2e::AnswerNamePrompt(caller));
  ASSERT_TRUE(caller.WaitFor(e2e::kRumourPromptAnsi)) << caller.Data();
  ASSERT_TRUE(fs::exists(demo.TelnetTree() + "/seats/SEAT1.SOCK"));
  std::string config, error;
  ASSERT_TRUE(bbstree::DumpFile(demo.TelnetTree() + "/ra/CONFIG.RA", &config, &error)) << error;
  EXPECT_NE(config.find("sysopMacro1 @1552 = \"#DEMOCMD\"\n"), std::string::npos) << config;
  const auto before = e2e::DirectoryState(demo.TelnetTree());

  e2e::DoorOptions second = first;
  second.stdoutFile = demo.Top() + "/second.out";
  second.stderrFile = demo.Top() + "/second.err";
  // door-node binds its port before it looks at the tree, so "another port"
  // must be one it can bind: when another test took the free one first, the
  // second demo is tried again on another.
  for (int attempt = 0;; ++attempt) {
    const std::string secondPort = c.port == SecondDemoCase::Port::kSame      ? std::to_string(port)
                                   : c.port == SecondDemoCase::Port::kAnother ? std::to_string(e2e::FreePort())
                                                                              : "99999";
    second.args = {"--telnet", secondPort};
    int code = -1;
    {
      e2e::DoorProcess again(second);
      code = again.Wait(20000);
    }
    const bool portTaken = e2e::ReadFile(second.stderrFile).find("cannot listen on") != std::string::npos;
    if (c.port != SecondDemoCase::Port::kAnother || !portTaken || attempt == 4) {
      EXPECT_EQ(code, c.code);
      break;
    }
  }
  EXPECT_NE(e2e::ReadFile(second.stderrFile).find(c.says), std::string::npos) << e2e::ReadFile(second.stderrFile);
  EXPECT_TRUE(e2e::DirectoryState(demo.TelnetTree()) == before) << "the second demo changed the running demo's tree";

  e2e::TelnetCaller next(port);
  ASSERT_TRUE(e2e::AnswerNamePrompt(next));
  EXPECT_TRUE(next.WaitFor("Enter Rumour")) << e2e::ReadFile(first.stderrFile);
  running.process->Signal(SIGTERM);
  EXPECT_EQ(running.process->Wait(10000), 0);
}

INSTANTIATE_TEST_SUITE_P(
    DemoScriptE2E, SecondTelnetDemo,
    ::testing::Values(SecondDemoCase{"same_port", SecondDemoCase::Port::kSame, 1, "cannot listen on 127.0.0.1:"},
                      SecondDemoCase{"another_port", SecondDemoCase::Port::kAnother, 1,
                                     "is in use by another door-node (process "},
                      SecondDemoCase{"bad_port", SecondDemoCase::Port::kBad, 2,
                                     "--port: 99999 is not a port number 1-65535"}),
    [](const auto& info) { return std::string(info.param.label); });

// `scripts/demo --web PORT`: door-node serves the page (the terminal in
// the browser, xterm.js beside it) on 127.0.0.1:PORT, with no terminal.
TEST(DemoScriptE2E, WebDemoServesThePage) {
  e2e::DemoScript demo;
  e2e::DoorOptions d;
  e2e::Listening running = e2e::StartListening([&](int port) {
    d.program = demo.Script();
    d.args = {"--web", std::to_string(port)};
    d.cwd = demo.Top();
    d.stdoutFile = demo.Top() + "/web.out";
    d.stderrFile = demo.Top() + "/web.err";
    return d;
  });
  ASSERT_TRUE(running.process) << e2e::ReadFile(d.stderrFile);
  EXPECT_NE(e2e::ReadFile(d.stdoutFile).find("connect with: a browser at http://127.0.0.1:" +
                                             std::to_string(running.port) + "/"),
            std::string::npos)
      << e2e::ReadFile(d.stdoutFile);
  e2e::StreamCaller browser(e2e::TcpConnect(running.port));
  browser.Types("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
  ASSERT_TRUE(browser.WaitClosed());
  EXPECT_EQ(browser.Data().rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << browser.Data().substr(0, 200);
  EXPECT_NE(browser.Data().find("<script src=\"xterm.js\"></script>"), std::string::npos);
  running.process->Signal(SIGTERM);
  EXPECT_EQ(running.process->Wait(10000), 0);
}

// `scripts/demo` in a terminal: the sysop's Alt-F1 shows the demo tree's
// sysop command, a text file, and the call goes on; Alt-Q ends it.
TEST(DemoScriptE2E, LocalDemosAltF1ShowsItsSysopCommand) {
  e2e::DemoScript demo;
  e2e::DoorProcess run(InATerminal(demo));
  ASSERT_TRUE(run.WaitSysopText("Enter Rumour", 30000));
  ASSERT_TRUE(run.WaitSysopCursor(19, 11)) << "the prompt's box is not whole";
  run.SysopTypes("\x1b[1;3P");  // Alt-F1, as xterm sends it
  EXPECT_TRUE(run.WaitSysopText("The demo's sysop command: Alt-F1 runs CONFIG.RA's first sysop command,"));
  EXPECT_TRUE(run.WaitSysopText("#DEMOCMD, which shows this text file (DEMOCMD.ASC beside the door)."));
  // The file's last line shown and the cursor below it: the whole file is out.
  EXPECT_TRUE(run.WaitSysopText("text is a program the door runs while the caller waits."));
  EXPECT_TRUE(run.WaitSysopCursor(23, 1));
  run.SysopTypes("\x1bq");  // Alt-Q: back to the BBS
  EXPECT_EQ(run.Wait(20000), 0);
  EXPECT_TRUE(demo.BuildAsked());
}

}  // namespace

namespace {

// A second `scripts/demo` while the first one's door runs: it says another
// local demo runs and stops with 1, and the first one's tree is as it was;
// the first call goes on and ends with Alt-Q.
TEST(DemoScriptE2E, SecondLocalDemoLeavesTheFirstOnesTreeAlone) {
  e2e::DemoScript demo;
  e2e::DoorProcess first(InATerminal(demo));
  ASSERT_TRUE(first.WaitSysopText("Enter Rumour", 30000));
  ASSERT_TRUE(first.WaitSysopCursor(19, 11)) << "the prompt's box is not whole";
  const auto before = e2e::DirectoryState(demo.LocalTree());
  ASSERT_TRUE(fs::exists(demo.LocalTree() + "/node1/EXITINFO.BBS"));
  {
    e2e::DoorProcess second(InATerminal(demo));
    EXPECT_EQ(second.Wait(20000), 1);
    EXPECT_TRUE(second.WaitSysopText("another local demo runs on build-demo/demo/bbs", 1000));
  }
  EXPECT_TRUE(e2e::DirectoryState(demo.LocalTree()) == before) << "the second demo changed the first one's tree";
  first.SysopTypes("\x1bq");
  EXPECT_EQ(first.Wait(20000), 0);
  EXPECT_TRUE(first.WaitSysopText("The door ended with exit code 0", 5000));
}

}  // namespace
