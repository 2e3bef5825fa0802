// door-node at its edges, on real processes and sockets: a crowd of silent
// callers beyond the nodes, and a second door-node started on a tree that
// is in use.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "support/demo_bbs.h"

namespace {

namespace fs = std::filesystem;

using e2e::DemoBbs;

// A connection begun without waiting for it.
int StartConnect(int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  return fd;
}

// 200 callers connect at once and say nothing. Each one either gets a node
// (door-node's telnet offer, the first thing a node sends) or is told that
// all nodes are busy and the connection closed: none is left connected with
// no server end.
TEST(DoorNodeStartE2E, EverySilentCallerGetsANodeOrTheBusyAnswer) {
  DemoBbs bbs;
  ASSERT_TRUE(bbs.WaitOutput("listening")) << bbs.Errors();
  constexpr int kCallers = 200;
  const std::string offer = "\xff\xfb\x01";  // IAC WILL ECHO
  std::vector<int> fds;
  for (int i = 0; i < kCallers; ++i) fds.push_back(StartConnect(bbs.Port()));
  enum class Answer { kNone, kNode, kBusy, kOther };
  std::vector<Answer> answer(kCallers, Answer::kNone);
  std::vector<std::string> got(kCallers);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  for (int open = kCallers; open > 0 && std::chrono::steady_clock::now() < deadline;) {
    std::vector<pollfd> waiting;
    std::vector<int> index;
    for (int i = 0; i < kCallers; ++i) {
      if (answer[i] != Answer::kNone) continue;
      waiting.push_back({fds[i], POLLIN, 0});
      index.push_back(i);
    }
    if (::poll(waiting.data(), waiting.size(), 500) <= 0) continue;
    for (std::size_t w = 0; w < waiting.size(); ++w) {
      if (waiting[w].revents == 0) continue;
      const int i = index[w];
      char buf[4096];
      ssize_t n = ::recv(fds[i], buf, sizeof buf, 0);
      if (n > 0) got[i].append(buf, static_cast<std::size_t>(n));
      if (got[i].rfind(offer, 0) == 0) {
        answer[i] = Answer::kNode;
      } else if (n <= 0) {
        answer[i] = got[i] == "All nodes are busy, call again later.\r\n" ? Answer::kBusy : Answer::kOther;
      }
      if (answer[i] != Answer::kNone) --open;
    }
  }
  const auto count = [&](Answer a) { return std::count(answer.begin(), answer.end(), a); };
  EXPECT_EQ(count(Answer::kNone), 0) << "callers left connected with no answer";
  EXPECT_EQ(count(Answer::kOther), 0) << "callers closed without the busy answer";
  EXPECT_EQ(count(Answer::kNode), 4);
  EXPECT_EQ(count(Answer::kBusy), kCallers - 4);
  EXPECT_TRUE(bbs.WaitOutputCount("turned away, all 4 nodes are busy", kCallers - 4)) << bbs.Output();
  for (int fd : fds) ::close(fd);
}

// Every file of a tree: its bytes and when it was last written.
std::map<std::string, std::pair<std::string, long long>> Snapshot(const std::string& dir) {
  std::map<std::string, std::pair<std::string, long long>> files;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    if (!entry.is_regular_file()) continue;
    struct stat st {};
    ::stat(entry.path().c_str(), &st);
    files[entry.path().string()] = {e2e::ReadFile(entry.path().string()),
                                    st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec};
  }
  return files;
}

struct SecondNodeCase {
  const char* label;
  bool samePort;
  const char* says;  // on standard error
};

// Failures name the case, not its bytes.
void PrintTo(const SecondNodeCase& c, std::ostream* os) { *os << c.label; }

class SecondDoorNode : public ::testing::TestWithParam<SecondNodeCase> {};

// A caller is in the door on node 1 when a second door-node is started on
// the same tree: it says why and exits 1, and the tree (the live node's
// EXITINFO.BBS among its files) is not changed by a byte; the first
// door-node goes on serving.
TEST_P(SecondDoorNode, OnATreeInUseChangesNothing) {
  const SecondNodeCase& c = GetParam();
  DemoBbs bbs({"--name", "Sam Caller"});
  e2e::TelnetCaller caller(bbs.Port());
  ASSERT_TRUE(caller.WaitFor("Enter Rumour"));
  caller.WaitQuiet();
  const auto before = Snapshot(bbs.Tree());
  ASSERT_TRUE(before.count(bbs.Tree() + "/node1/EXITINFO.BBS"));

  e2e::DoorOptions d;
  d.program = bbs.DoorNode();
  int port = c.samePort ? bbs.Port() : e2e::FreePort();
  d.args = {"--port", std::to_string(port), "--tree", bbs.Tree(), "--door", bbs.Door()};
  d.stdoutFile = bbs.Root() + "/second.out";
  d.stderrFile = bbs.Root() + "/second.err";
  {
    e2e::DoorProcess second(d);
    EXPECT_EQ(second.Wait(10000), 1);
  }
  EXPECT_NE(e2e::ReadFile(d.stderrFile).find(c.says), std::string::npos) << e2e::ReadFile(d.stderrFile);
  EXPECT_EQ(e2e::ReadFile(d.stdoutFile), "");
  EXPECT_TRUE(Snapshot(bbs.Tree()) == before) << "the second door-node changed the tree";

  e2e::TelnetCaller next(bbs.Port());
  EXPECT_TRUE(next.WaitFor("Enter Rumour"));
  EXPECT_TRUE(bbs.WaitOutput("node 2: Sam Caller")) << bbs.Output();
}

INSTANTIATE_TEST_SUITE_P(
    DoorNodeStartE2E, SecondDoorNode,
    ::testing::Values(SecondNodeCase{"same_port", true, "cannot listen on 127.0.0.1:"},
                      SecondNodeCase{"another_port", false, "is in use by another door-node (process "}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace

namespace {

// The door program is gone when a caller comes: door-node says it cannot
// start the door, the caller's connection is closed, and the node is free
// for the next caller once the door is back.
TEST(DoorNodeStartE2E, ADoorThatCannotBeStartedLeavesTheNodeFree) {
  DemoBbs bbs({"--name", "Sam Caller"});
  ASSERT_TRUE(bbs.WaitOutput("listening")) << bbs.Errors();
  const std::string away = bbs.Root() + "/rumour.away";
  fs::rename(bbs.Door(), away);
  {
    e2e::TelnetCaller caller(bbs.Port());
    EXPECT_TRUE(caller.WaitClosed());
  }
  EXPECT_NE(bbs.Errors().find("door-node: cannot start the door " + bbs.Door() + ": No such file or directory"),
            std::string::npos)
      << bbs.Errors();
  EXPECT_EQ(bbs.Output().find("connected"), std::string::npos) << bbs.Output();

  fs::rename(away, bbs.Door());
  e2e::TelnetCaller next(bbs.Port());
  EXPECT_TRUE(next.WaitFor("Enter Rumour")) << next.Data();
  EXPECT_TRUE(bbs.WaitOutput("node 1: Sam Caller from 127.0.0.1 connected")) << bbs.Output();
}

}  // namespace
