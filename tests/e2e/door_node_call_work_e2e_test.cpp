// What door-node itself does for each call, as strace sees it: two callers
// in turn on node 1, the first with a long name, the second with a short
// one. The drop files are written over the node's last ones in place (a
// file emptied and written again costs a write-out at close on ext4) and
// cut to the new caller's length; the door is spawned, sharing door-node's
// memory until its exec, not forked with a copy of door-node's page tables.
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "support/demo_bbs.h"
#include "support/e2e_door.h"
#include "support/syscall_trace.h"

namespace {

namespace fs = std::filesystem;

bool WaitText(const std::string& path, const std::string& text, int count) {
  for (int i = 0; i < 300; ++i) {
    const std::string out = e2e::ReadFile(path);
    int found = 0;
    for (std::size_t at = out.find(text); at != std::string::npos; at = out.find(text, at + 1)) ++found;
    if (found >= count) return true;
    usleep(50000);
  }
  return false;
}

bool StartsTheDoor(const e2e::SyscallEvent& e) {
  return e.name == "clone" || e.name == "clone3" || e.name == "fork" || e.name == "vfork";
}

TEST(DoorNodeCallWorkE2E, DropFilesWrittenInPlaceAndTheDoorSpawned) {
  ASSERT_FALSE(e2e::ProgramOnPath("strace").empty()) << "strace is needed (scripts/deps installs it)";
  const std::string root = e2e::FreshDir("node-work");
  struct Removed {
    std::string dir;
    ~Removed() {
      std::error_code ec;
      fs::remove_all(dir, ec);
    }
  } removed{root};
  fs::create_directories(root + "/bin");
  fs::copy_file(e2e::BinDir() + "/rumour", root + "/bin/rumour");
  fs::copy_file(e2e::BinDir() + "/door-node", root + "/bin/door-node");
  const std::string tree = root + "/bbs", out = root + "/door-node.out", tracePath = root + "/node.trace";
  const std::string errors = root + "/door-node.err";
  e2e::Listening node = e2e::StartListening([&](int port) {
    std::vector<std::string> argv = e2e::StraceCommand(tracePath);
    argv.insert(argv.end(), {root + "/bin/door-node", "--port", std::to_string(port), "--tree", tree});
    e2e::DoorOptions o;
    o.program = argv[0];
    o.args.assign(argv.begin() + 1, argv.end());
    o.stdoutFile = out;
    o.stderrFile = errors;
    return o;
  });
  ASSERT_TRUE(node.process) << e2e::ReadFile(errors);
  const int port = node.port;
  {
    e2e::DoorProcess& strace = *node.process;
    const char* names[] = {"Alexandra Longname-Whitfield", "Bo Li"};
    for (int call = 1; call <= 2; ++call) {
      e2e::TelnetCaller caller(port, 5000, {.type = "ANSI", .columns = 80, .rows = 25});
      ASSERT_TRUE(e2e::AnswerNamePrompt(caller, names[call - 1])) << caller.Data();
      ASSERT_TRUE(caller.WaitFor("Enter Rumour")) << caller.Data();
      caller.Close();
      ASSERT_TRUE(WaitText(out, " ended, exit code ", call)) << e2e::ReadFile(out);
    }
    // strace hands no signal on: door-node is stopped by its own number.
    const int doorNode = std::atoi(e2e::ReadFile(tree + "/door-node.lock").c_str());
    ASSERT_GT(doorNode, 0);
    ::kill(doorNode, SIGTERM);
    EXPECT_NE(strace.Wait(20000), -1);
  }

  // The second caller's DORINFO1.DEF holds the short name and nothing of
  // the longer file it was written over.
  const std::string dorInfo = e2e::ReadFile(tree + "/node1/DORINFO1.DEF");
  EXPECT_NE(dorInfo.find("\r\nBo\r\nLi\r\n"), std::string::npos) << dorInfo;
  EXPECT_EQ(dorInfo.find("Longname"), std::string::npos) << dorInfo;
  ASSERT_GE(dorInfo.size(), 4u);
  EXPECT_EQ(dorInfo.substr(dorInfo.size() - 4), "-1\r\n") << dorInfo;
  EXPECT_EQ(dorInfo.find("-1\r\n"), dorInfo.size() - 4) << dorInfo;

  // door-node's own calls once the first caller was accepted (the tree's
  // first drop files, written at start, are not a call's).
  const std::vector<e2e::SyscallEvent> all = e2e::ReadStraceFile(tracePath);
  ASSERT_FALSE(all.empty());
  const pid_t self = all.front().pid;
  std::vector<e2e::SyscallEvent> calls;
  bool accepted = false;
  for (const e2e::SyscallEvent& e : all) {
    if (e.pid != self) continue;
    accepted = accepted || (e.name == "accept4" && e.result.rfind("-1", 0) != 0);
    if (accepted) calls.push_back(e);
  }
  // A call's files opened for writing are its two drop files (the trace
  // cuts long paths: they are told by how they are opened); USERON.BBS is
  // opened for reading and writing, the activity log for reading; the
  // callers' records are written to a new file (O_EXCL) put in place, at
  // the call's start and at its end.
  const auto dropOpen = [](const e2e::SyscallEvent& e) {
    return e.name == "openat" && e.args.find("O_WRONLY") != std::string::npos &&
           e.args.find("O_EXCL") == std::string::npos;
  };
  EXPECT_EQ(e2e::CountIf(calls, dropOpen), 4) << "two drop files for each of the two calls";
  EXPECT_EQ(e2e::CountIf(calls,
                         [](const e2e::SyscallEvent& e) {
                           return e.name == "openat" && e.args.find("O_EXCL") != std::string::npos;
                         }),
            4)
      << "the callers' records written at each call's start and end";
  EXPECT_EQ(e2e::CountIf(calls, [](const e2e::SyscallEvent& e) {
              return e.name == "openat" && e.args.find("O_TRUNC") != std::string::npos;
            }),
            0);
  // The starts of the doors: the process a start made went on to exec (a
  // sanitizer's run-time makes a clone of its own at door-node's exit).
  std::set<pid_t> execed;
  for (const e2e::SyscallEvent& e : all)
    if (e.pid != self && e.name == "execve") execed.insert(e.pid);
  const auto startsADoor = [&](const e2e::SyscallEvent& e) {
    return StartsTheDoor(e) && execed.count(static_cast<pid_t>(std::atol(e.result.c_str()))) > 0;
  };
  EXPECT_EQ(e2e::CountIf(calls, startsADoor), 2);
  // vfork, or a clone that shares the memory and waits for the exec.
  EXPECT_EQ(e2e::CountIf(calls,
                         [&](const e2e::SyscallEvent& e) {
                           return startsADoor(e) && (e.name == "vfork" || (e.args.find("CLONE_VM") != std::string::npos &&
                                                                           e.args.find("CLONE_VFORK") != std::string::npos));
                         }),
            2);
}

}  // namespace
