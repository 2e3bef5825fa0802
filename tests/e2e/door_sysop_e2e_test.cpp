// The sysop's seat at a headless door, on the built programs: a telnet
// caller through door-node, door-sysop listing the node and attached in a
// pseudo-terminal judged by libvterm, its keys acting on the call, detach
// and attach again, the door ending under a seat, and the socket gone.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "core/records/exit_info_layout.h"
#include "support/demo_bbs.h"
#include "support/rumour_screens.h"

using namespace qova::rt;

namespace {

namespace fs = std::filesystem;

std::string SeatDir(const e2e::DemoBbs& bbs) { return bbs.Tree() + "/seats"; }

// door-sysop with args on a pseudo-terminal of 80 x 25 (or rows), as the sysop runs it.
std::unique_ptr<e2e::DoorProcess> Seat(const std::vector<std::string>& args, int rows = 25) {
  e2e::DoorOptions o;
  o.program = e2e::BinDir() + "/door-sysop";
  o.args = args;
  o.sysopTerminal = true;
  o.sysopRows = rows;
  return std::make_unique<e2e::DoorProcess>(o);
}

// What `door-sysop --list DIR` prints.
std::string List(const std::string& dir, const std::string& scratch) {
  const e2e::ProgramRun list = e2e::RunTool("door-sysop", {"--list", dir}, scratch);
  EXPECT_EQ(list.code, 0) << list.err;
  return list.out;
}

// The process that listens on a Unix-domain socket, or -1.
pid_t DoorBehind(const std::string& path) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path, path.data(), path.size());
  int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  pid_t pid = -1;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
    ucred cred{};
    socklen_t len = sizeof cred;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0) pid = cred.pid;
  }
  ::close(fd);
  return pid;
}

// The caller past the name prompt at the rumour prompt.
void CallerAtThePrompt(e2e::TelnetCaller& caller) {
  ASSERT_TRUE(caller.Connected());
  ASSERT_TRUE(e2e::AnswerNamePrompt(caller));
  ASSERT_TRUE(caller.WaitFor(e2e::kRumourPromptAnsi));
}

// Reads the seat's terminal until its rows 1-23 show what the caller's
// terminal shows (the seat's picture is whole); false after ms.
bool SeatShowsTheCallersScreen(e2e::DoorProcess& seat, e2e::TelnetCaller& caller, int ms = 15000) {
  const auto deadline = e2e::Clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    vtjudge::TerminalScreen callerScreen;
    callerScreen.Feed(caller.Data());
    bool same = true;
    for (int row = 1; row <= 23 && same; ++row) same = seat.SysopRow(row) == callerScreen.RowText(row);
    if (same) return true;
    if (e2e::MsLeft(deadline) == 0) return false;
    caller.Pump(10);
    seat.PumpSysop(10);
  }
}

TEST(DoorSysopE2E, ListAttachKeysDetachReattachAndHangUp) {
  e2e::DemoBbs bbs;
  e2e::TelnetCaller caller(bbs.Port());
  CallerAtThePrompt(caller);
  ASSERT_TRUE(bbs.WaitOutput("watch or take over with: door-sysop 1 " + SeatDir(bbs))) << bbs.Output();
  EXPECT_TRUE(fs::is_socket(SeatDir(bbs) + "/SEAT1.SOCK"));

  const std::string listed = List(SeatDir(bbs), bbs.Root());
  EXPECT_NE(listed.find("Demo Caller 1"), std::string::npos) << listed;
  EXPECT_NE(listed.find("Using a door created with QOVA v3.00"), std::string::npos) << listed;
  EXPECT_EQ(listed.rfind("1 ", 0), std::string::npos);  // a header first
  EXPECT_NE(listed.find("\n1 "), std::string::npos) << listed;

  auto seat = Seat({"1", SeatDir(bbs)});
  ASSERT_TRUE(seat->WaitSysopRow(18, "Enter Rumour")) << seat->SysopRow(18);
  ASSERT_TRUE(seat->WaitSysopRow(25, "Time: 60 mins")) << seat->SysopRow(25);
  EXPECT_TRUE(SeatShowsTheCallersScreen(*seat, caller));
  vtjudge::TerminalScreen callerScreen;
  callerScreen.Feed(caller.Data());
  for (int row = 1; row <= 23; ++row) EXPECT_EQ(seat->SysopRow(row), callerScreen.RowText(row)) << "row " << row;
  EXPECT_NE(seat->SysopRow(24).find("Demo Caller 1 of"), std::string::npos) << seat->SysopRow(24);

  seat->SysopTypes("\x1bOQ");  // F2: the second status page
  EXPECT_TRUE(seat->WaitSysopRow(24, "Voice#:")) << seat->SysopRow(24);
  seat->SysopTypes("\x1b[A");  // Up: a minute more, page 1 again
  EXPECT_TRUE(seat->WaitSysopRow(25, "Time: 61 mins")) << seat->SysopRow(25);
  // The sysop types for the caller too: the rumour's first letters.
  seat->SysopTypes("Hi");
  EXPECT_TRUE(caller.WaitFor("Hi"));

  seat->SysopTypes("\x1d");  // Ctrl-]: detach
  EXPECT_EQ(seat->Wait(10000), 0);
  EXPECT_TRUE(seat->WaitSysopText("detached from node 1"));
  caller.Types(" there");
  EXPECT_TRUE(caller.WaitFor(" there"));  // the door goes on

  auto again = Seat({"1", SeatDir(bbs)});
  ASSERT_TRUE(again->WaitSysopRow(19, "Hi there")) << again->SysopRow(19);
  EXPECT_TRUE(again->WaitSysopRow(25, "Time: 61 mins"));
  again->SysopTypes("\x1bh");  // Alt-H: hang up
  EXPECT_TRUE(caller.WaitClosed(20000));
  EXPECT_TRUE(again->WaitSysopText("ended, exit code 0")) << again->SysopRow(24);
  EXPECT_EQ(again->Wait(10000), 0);
  ASSERT_TRUE(bbs.WaitOutput("ended, exit code 0"));

  // The minute the seat gave went back to the BBS, and the socket is gone.
  const std::string record = e2e::ReadFile(bbs.Tree() + "/node1/EXITINFO.BBS");
  ASSERT_EQ(record.size(), exitinfo::kSize);
  ExitInfoImage image;
  std::memcpy(image.data(), record.data(), exitinfo::kSize);
  EXPECT_EQ(image.Get(exitinfo::timeLimit), 61);
  EXPECT_FALSE(fs::exists(fs::symlink_status(SeatDir(bbs) + "/SEAT1.SOCK")));
  EXPECT_NE(List(SeatDir(bbs), bbs.Root()).find("no live nodes"), std::string::npos);
}

// A watcher sees the call but its keys do nothing; the caller's own end of
// the call reaches it as the door's exit code.
TEST(DoorSysopE2E, AWatcherSeesTheCallToItsEnd) {
  e2e::DemoBbs bbs;
  e2e::TelnetCaller caller(bbs.Port());
  CallerAtThePrompt(caller);
  ASSERT_TRUE(bbs.WaitOutput("watch or take over with"));
  auto watcher = Seat({"--watch", "1", SeatDir(bbs)});
  ASSERT_TRUE(watcher->WaitSysopRow(18, "Enter Rumour"));
  watcher->SysopTypes("\x1b[A");  // no minute from a watcher
  caller.Types("Watched\r");
  ASSERT_TRUE(watcher->WaitSysopRow(19, "SAVE")) << watcher->SysopRow(19);
  EXPECT_NE(watcher->SysopRow(25).find("Time: 60 mins"), std::string::npos) << watcher->SysopRow(25);
  ASSERT_TRUE(caller.WaitFor(e2e::kRumourSelector));
  caller.Types("\r");
  ASSERT_TRUE(caller.WaitClosed(20000));
  EXPECT_TRUE(watcher->WaitSysopText("the door on node 1 ended, exit code 0"));
  EXPECT_EQ(watcher->Wait(10000), 0);
  EXPECT_NE(bbs.Rumours().find("Watched"), std::string::npos);
}

// A second seat that attaches only watches, and is told so on its status
// row: when it sits down (the door's row 24 comes back after a moment) and
// again when it types, its keys reaching nobody. On a taller terminal the
// row below the door's screen says it, and hides nothing of the door's.
TEST(DoorSysopE2E, ASecondSeatIsToldItOnlyWatches) {
  e2e::DemoBbs bbs;
  e2e::TelnetCaller caller(bbs.Port());
  CallerAtThePrompt(caller);
  ASSERT_TRUE(bbs.WaitOutput("watch or take over with"));
  auto first = Seat({"1", SeatDir(bbs)});
  ASSERT_TRUE(first->WaitSysopRow(24, "Demo Caller 1 of")) << first->SysopRow(24);

  auto second = Seat({"1", SeatDir(bbs)});
  ASSERT_TRUE(second->WaitSysopRow(24, "Watching node 1 only: another seat has its keyboard")) << second->SysopRow(24);
  // The seat's notice and the status line below it reach the seat's screen
  // as they are drawn, not at one moment.
  EXPECT_TRUE(second->WaitSysopRow(25, "Time: 60 mins")) << second->SysopRow(25);
  ASSERT_TRUE(second->WaitSysopRow(24, "Demo Caller 1 of", 10000)) << second->SysopRow(24);
  second->SysopTypes("zq");
  EXPECT_TRUE(second->WaitSysopRow(24, "what you type does not reach node 1")) << second->SysopRow(24);
  // The first seat's own keys: their echo reaches it after whatever the door
  // sent it while the second seat came and typed.
  first->SysopTypes("Mine");
  EXPECT_TRUE(first->WaitSysopText("Mine"));
  EXPECT_NE(first->SysopRow(24).find("Demo Caller 1 of"), std::string::npos) << first->SysopRow(24);
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(first->SysopRow(row).find("Watching"), std::string::npos) << row;
  EXPECT_TRUE(caller.WaitFor("Mine"));
  EXPECT_EQ(caller.Data().find("zq"), std::string::npos);

  auto tall = Seat({"--watch", "1", SeatDir(bbs)}, 26);
  ASSERT_TRUE(tall->WaitSysopRow(26, "Watching node 1 only, as asked (--watch)")) << tall->SysopRow(26);
  EXPECT_TRUE(tall->WaitSysopRow(24, "Demo Caller 1 of")) << tall->SysopRow(24);
  tall->SysopTypes("k");
  EXPECT_TRUE(tall->WaitSysopRow(26, "what you type does not reach node 1")) << tall->SysopRow(26);

  // Nothing typed at the watchers reached the call: the first seat's next
  // key follows its "Mine" in the caller's field with nothing between.
  first->SysopTypes("!");
  EXPECT_TRUE(caller.WaitFor("Mine!")) << caller.Data();
  EXPECT_EQ(caller.Data().find("zq"), std::string::npos);
}

// A door stopped by the BBS (SIGTERM) takes its socket with it, and a seat
// hears the end.
TEST(DoorSysopE2E, TheSocketGoesWhenTheDoorIsStopped) {
  e2e::DemoBbs bbs;
  e2e::TelnetCaller caller(bbs.Port());
  CallerAtThePrompt(caller);
  ASSERT_TRUE(bbs.WaitOutput("watch or take over with"));
  auto seat = Seat({"1", SeatDir(bbs)});
  ASSERT_TRUE(seat->WaitSysopRow(18, "Enter Rumour"));
  // The door's process, by the credentials of its end of the socket.
  const std::string socket = SeatDir(bbs) + "/SEAT1.SOCK";
  const pid_t door = DoorBehind(socket);
  ASSERT_GT(door, 0);
  ASSERT_EQ(::kill(door, SIGTERM), 0);
  EXPECT_TRUE(seat->WaitSysopText("ended, exit code 0"));
  EXPECT_EQ(seat->Wait(10000), 0);
  EXPECT_TRUE(caller.WaitClosed(20000));
  EXPECT_FALSE(fs::exists(fs::symlink_status(socket)));
}

// Chat from the seat: the texts, both sides' characters on both screens,
// and afterwards the caller's screen as it was, the rumour entry going on.
TEST(DoorSysopE2E, ChatFromTheSeat) {
  e2e::DemoBbs bbs;
  e2e::TelnetCaller caller(bbs.Port());
  CallerAtThePrompt(caller);
  caller.Types("Before");
  ASSERT_TRUE(caller.WaitFor("Before"));
  ASSERT_TRUE(bbs.WaitOutput("watch or take over with"));
  auto seat = Seat({"1", SeatDir(bbs)});
  ASSERT_TRUE(seat->WaitSysopRow(19, "Before"));
  ASSERT_TRUE(seat->WaitSysopRow(25, "Time: 60 mins")) << seat->SysopRow(25);

  seat->SysopTypes("\x1b" "c");  // Alt-C
  ASSERT_TRUE(caller.WaitFor("Sysop breaking in for a chat:"));
  ASSERT_TRUE(seat->WaitSysopRow(1, "Sysop breaking in for a chat:")) << seat->SysopRow(1);
  EXPECT_TRUE(seat->WaitSysopRow(25, "[CHAT]")) << seat->SysopRow(25);
  seat->SysopTypes("Hello caller\r");
  ASSERT_TRUE(caller.WaitFor("Hello caller"));
  caller.Types("Hi sysop");
  ASSERT_TRUE(seat->WaitSysopRow(3, "Hi sysop")) << seat->SysopRow(3);
  EXPECT_EQ(seat->SysopRow(2).substr(0, 12), "Hello caller");
  EXPECT_EQ(seat->SysopScreen().Attr(1, 2), 0x0E);  // the sysop's yellow
  EXPECT_EQ(seat->SysopScreen().Attr(1, 3), 0x0B);  // the caller's light cyan
  ASSERT_TRUE(caller.WaitFor("Hi sysop"));
  {
    vtjudge::TerminalScreen during;
    during.Feed(caller.Data());
    EXPECT_EQ(during.RowText(2).substr(0, 12), "Hello caller");
    EXPECT_EQ(during.RowText(3).substr(0, 8), "Hi sysop");
    EXPECT_EQ(during.Attr(1, 2), 0x0E);
    EXPECT_EQ(during.Attr(1, 3), 0x0B);
  }

  seat->SysopTypes("\x1b" "c");  // Alt-C again: the end
  ASSERT_TRUE(caller.WaitFor("Sysop chat mode ended"));
  ASSERT_TRUE(seat->WaitSysopRow(19, "Before")) << seat->SysopRow(19);
  for (int i = 0; i < 100 && seat->SysopRow(25).find("[CHAT]") != std::string::npos; ++i) seat->PumpSysop(50);
  EXPECT_EQ(seat->SysopRow(25).find("[CHAT]"), std::string::npos) << seat->SysopRow(25);
  EXPECT_TRUE(SeatShowsTheCallersScreen(*seat, caller));
  vtjudge::TerminalScreen after;
  after.Feed(caller.Data());
  for (int row = 1; row <= 23; ++row) EXPECT_EQ(after.RowText(row), seat->SysopRow(row)) << "row " << row;

  caller.Types(" after\r");
  ASSERT_TRUE(caller.WaitFor("Save Rumour"));
  ASSERT_TRUE(caller.WaitFor(e2e::kRumourSelector));
  caller.Types("\r");
  ASSERT_TRUE(caller.WaitClosed(20000));
  EXPECT_NE(bbs.Rumours().find("Before after"), std::string::npos) << bbs.Rumours();
}

// A seat that never reads and one that sends garbage cost the caller nothing:
// the echo comes, the garbage seat is dropped and said so, the call goes on.
TEST(DoorSysopE2E, SeatsThatMisbehaveNeverHoldTheCall) {
  e2e::DemoBbs bbs;
  e2e::TelnetCaller caller(bbs.Port());
  CallerAtThePrompt(caller);
  ASSERT_TRUE(bbs.WaitOutput("watch or take over with"));
  const std::string socket = SeatDir(bbs) + "/SEAT1.SOCK";
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path, socket.data(), socket.size());
  int stalled = ::socket(AF_UNIX, SOCK_STREAM, 0);
  int small = 4096;
  ::setsockopt(stalled, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  ASSERT_EQ(::connect(stalled, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(::send(stalled, "W\0\0", 3, MSG_NOSIGNAL), 3);
  int garbage = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_EQ(::connect(garbage, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  std::string noise(2000, '\0');
  for (std::size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<char>((i * 7919 + 13) & 0xFF);
  noise[0] = 'Q';
  ::send(garbage, noise.data(), noise.size(), MSG_NOSIGNAL);

  // Each key's echo comes while the stalled seat's buffer is long full.
  for (int i = 0; i < 40; ++i) {
    const std::size_t from = caller.Data().size();
    const std::string echo = i % 2 == 0 ? "x" : "\b \b";
    caller.Types(i % 2 == 0 ? "x" : "\b");
    for (int wait = 0; wait < 100 && caller.Data().find(echo, from) == std::string::npos; ++wait) caller.Pump(50);
    ASSERT_NE(caller.Data().find(echo, from), std::string::npos) << "key " << i;
  }
  char b;
  pollfd p{garbage, POLLIN, 0};
  ASSERT_GT(::poll(&p, 1, 5000), 0);
  EXPECT_LE(::recv(garbage, &b, 1, 0), 0);  // dropped
  caller.Types("Still here\r");
  ASSERT_TRUE(caller.WaitFor("Save Rumour"));
  ASSERT_TRUE(caller.WaitFor(e2e::kRumourSelector));
  caller.Types("\r");
  ASSERT_TRUE(caller.WaitClosed(20000));
  EXPECT_NE(bbs.Rumours().find("Still here"), std::string::npos);
  ::close(stalled);
  ::close(garbage);
}

}  // namespace
