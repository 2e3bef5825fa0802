// door-sysop against seats that are not the sysop's own doors: a socket
// another user bound (the sysop's typed keys must never reach it), a seat
// directory other users may write, and a door of the sysop's own user that
// sends hostile facts (shown as glyphs, never acting on the terminal).
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/local_screen.h"
#include "platform/seat_protocol.h"
#include "support/e2e_door.h"
#include "support/throwaway_user.h"

using namespace qova::rt;

namespace {

namespace fs = std::filesystem;
namespace seat = platform::seat;

// A process posing as a door at a seat socket: it listens (as the user
// given, else as the test's own), answers as a door would (the facts to a
// list; the keyboard and a screen to an attach, so a seat that trusts it
// goes on to send its keys) and, when stopped, reports every byte that any
// connection sent it.
class PosingDoor {
 public:
  PosingDoor(const std::string& path, const seat::Facts& facts, const e2e::ThrowawayUser* as = nullptr) {
    int ready[2], stop[2], report[2];
    if (::pipe(ready) != 0 || ::pipe(stop) != 0 || ::pipe(report) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(ready[0]);
      ::close(stop[1]);
      ::close(report[0]);
      if (as && !as->BecomeInChild()) _exit(3);
      Serve(path, facts, ready[1], stop[0], report[1]);
      _exit(0);
    }
    ::close(ready[1]);
    ::close(stop[0]);
    ::close(report[1]);
    stop_ = stop[1];
    report_ = report[0];
    char b = 0;
    pollfd p{ready[0], POLLIN, 0};
    listening_ = ::poll(&p, 1, 5000) > 0 && ::read(ready[0], &b, 1) == 1 && b == 'L';
    ::close(ready[0]);
  }
  ~PosingDoor() {
    Received();
  }
  bool Listening() const { return listening_; }

  // Stops it; everything the connections sent it.
  std::string Received() {
    if (pid_ <= 0) return received_;
    ::close(stop_);
    char buf[4096];
    for (;;) {
      pollfd p{report_, POLLIN, 0};
      if (::poll(&p, 1, 5000) <= 0) break;
      ssize_t n = ::read(report_, buf, sizeof buf);
      if (n <= 0) break;
      received_.append(buf, static_cast<std::size_t>(n));
    }
    ::close(report_);
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
    return received_;
  }

 private:
  static void SendAll(int fd, const std::vector<uint8_t>& bytes) {
    e2e::WriteAll(fd, reinterpret_cast<const char*>(bytes.data()), bytes.size());
  }

  static void Serve(const std::string& path, const seat::Facts& facts, int ready, int stop, int report) {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.data(), path.size());
    int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listener, 8) != 0) _exit(4);
    if (::write(ready, "L", 1) != 1) _exit(5);
    ::close(ready);
    std::string got;
    std::vector<pollfd> fds = {{stop, POLLIN, 0}, {listener, POLLIN, 0}};
    for (;;) {
      ::poll(fds.data(), fds.size(), 100);
      if (fds[0].revents) break;  // the test stops it
      if (fds[1].revents & POLLIN) {
        int c = ::accept(listener, nullptr, nullptr);
        if (c >= 0) fds.push_back({c, POLLIN, 0});
      }
      for (std::size_t i = 2; i < fds.size(); ++i) {
        if (!(fds[i].revents & (POLLIN | POLLHUP))) continue;
        uint8_t buf[512];
        ssize_t n = ::recv(fds[i].fd, buf, sizeof buf, MSG_DONTWAIT);
        if (n <= 0) {
          fds[i].events = 0;
          continue;
        }
        got.append(reinterpret_cast<const char*>(buf), static_cast<std::size_t>(n));
        std::vector<uint8_t> answer;
        if (buf[0] == seat::kAsk) seat::AppendFacts(answer, facts);
        if (buf[0] == seat::kAttach || buf[0] == seat::kWatch) {
          const uint8_t keyboard = 1;
          seat::Append(answer, seat::kRole, &keyboard, 1);
          platform::LocalScreen screen;
          const std::string prompt = "Password please:";
          screen.Write(reinterpret_cast<const uint8_t*>(prompt.data()), static_cast<int>(prompt.size()), 0x07);
          seat::AppendScreen(answer, screen);
        }
        SendAll(fds[i].fd, answer);
      }
      for (pollfd& p : fds) p.revents = 0;
    }
    e2e::WriteAll(report, got.data(), got.size());
  }

  pid_t pid_ = -1;
  int stop_ = -1, report_ = -1;
  bool listening_ = false;
  std::string received_;
};

seat::Facts SomeFacts(const std::string& caller, const std::string& activity) {
  seat::Facts f;
  f.node = 1;
  f.caller = caller;
  f.minutesLeft = 42;
  f.activity = activity;
  return f;
}

e2e::ProgramRun ListSeats(const std::string& dir, const std::string& scratch) {
  return e2e::RunTool("door-sysop", {"--list", dir}, scratch);
}

class DoorSysopImpostorE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = e2e::FreshDir("sysop-impostor");
    seats_ = root_ + "/seats";
    fs::create_directory(seats_);
    ::chmod(root_.c_str(), 0755);
    ::chmod(seats_.c_str(), 0700);
  }
  void TearDown() override { fs::remove_all(root_); }
  std::string Socket() const { return seats_ + "/SEAT1.SOCK"; }

  std::string root_, seats_;
};

// Another user bound SEAT1.SOCK while the directory was open to it; then
// the directory became the sysop's alone. door-sysop asks the kernel who
// listens there and sends nothing to a stranger: not its hello, not a key.
TEST_F(DoorSysopImpostorE2E, ASocketOfAnotherUserGetsNothing) {
  e2e::ThrowawayUser other;
  if (!other.Made()) GTEST_SKIP() << "needs another user: " << other.Why();
  ::chmod(seats_.c_str(), 0777);
  PosingDoor impostor(Socket(), SomeFacts("Impostor", "posing"), &other);
  ASSERT_TRUE(impostor.Listening());
  ::chmod(seats_.c_str(), 0700);
  struct stat st {};
  ASSERT_EQ(::lstat(Socket().c_str(), &st), 0);
  ASSERT_EQ(st.st_uid, other.Uid());

  // Attached: refused before the terminal is taken, so the typed password
  // is never read, let alone sent.
  e2e::DoorOptions o;
  o.program = e2e::BinDir() + "/door-sysop";
  o.args = {"1", seats_};
  o.sysopTerminal = true;
  e2e::DoorProcess attach(o);
  attach.WaitSysopText("door-sysop:", 5000);
  attach.SysopTypes("secret\r");
  EXPECT_EQ(attach.Wait(5000), 1);
  EXPECT_TRUE(attach.WaitSysopWrapped(1, 4, "answered by a process of uid " + std::to_string(other.Uid())))
      << attach.SysopRow(1) << attach.SysopRow(2) << attach.SysopRow(3) << attach.SysopRow(4);

  // Listed: refused and said so; nothing of the impostor's is printed.
  const e2e::ProgramRun list = ListSeats(seats_, root_);
  EXPECT_EQ(list.code, 0);
  EXPECT_NE(list.err.find("not by a door of yours or root's; nothing was sent"), std::string::npos) << list.err;
  EXPECT_EQ(list.out.find("Impostor"), std::string::npos) << list.out;
  EXPECT_NE(list.out.find("no live nodes"), std::string::npos) << list.out;

  const std::string got = impostor.Received();
  EXPECT_EQ(got.find("secret"), std::string::npos);
  EXPECT_EQ(got, "");
}

// A seat directory other users may write is refused whoever serves in it
// (here a door of the sysop's own user), for a list and for an attach.
TEST_F(DoorSysopImpostorE2E, ASeatDirectoryOthersMayWriteIsRefused) {
  PosingDoor door(Socket(), SomeFacts("Own Door", "serving"));
  ASSERT_TRUE(door.Listening());
  for (mode_t mode : {0777, 01777, 0770, 0702}) {
    SCOPED_TRACE(mode);
    ::chmod(seats_.c_str(), mode);
    const e2e::ProgramRun list = ListSeats(seats_, root_);
    EXPECT_EQ(list.code, 1);
    EXPECT_NE(list.err.find("the seat directory is writable by other users"), std::string::npos) << list.err;
    EXPECT_EQ(list.out, "");
    const e2e::ProgramRun attach = e2e::RunTool("door-sysop", {"1", seats_}, root_, 5000);
    EXPECT_EQ(attach.code, 1);
    EXPECT_NE(attach.err.find("writable by other users"), std::string::npos) << attach.err;
  }
  EXPECT_EQ(door.Received(), "");
}

// Facts full of what a terminal would act on (a title change, a cleared
// screen, a bell, 8-bit CSI and its UTF-8 form) reach the sysop's terminal
// as the CP437 glyphs of their bytes, in the list's columns.
TEST_F(DoorSysopImpostorE2E, HostileFactsShowAsGlyphs) {
  const std::string caller = "Evil\x1b]0;owned\x07\x1b[2J\x9b" "1m";
  const std::string activity = "Doing \xc2\x9b" "2J\r\n\x7f";
  PosingDoor door(Socket(), SomeFacts(caller, activity));
  ASSERT_TRUE(door.Listening());
  const e2e::ProgramRun list = ListSeats(seats_, root_);
  ASSERT_EQ(list.code, 0) << list.err;
  for (std::size_t i = 0; i < list.out.size(); ++i) {
    const auto b = static_cast<unsigned char>(list.out[i]);
    EXPECT_TRUE(b >= 0x20 || b == '\n') << "control byte " << int(b) << " at " << i;
    EXPECT_NE(b, 0x7F) << "at " << i;
    if (b == 0xC2 && i + 1 < list.out.size()) {
      const auto next = static_cast<unsigned char>(list.out[i + 1]);
      EXPECT_FALSE(next >= 0x80 && next <= 0x9F) << "a C1 control in UTF-8 at " << i;
    }
  }
  // ESC is the left arrow, BEL the bullet, 9Bh the cent sign, C2h a box corner.
  const std::string shownCaller = "Evil\u2190]0;owned\u2022\u2190[2J\u00a21m";
  const std::string shownActivity = "Doing \u252c\u00a22J\u266a\u25d9\u2302";
  const std::string line = "1     " + shownCaller + std::string(30 - caller.size(), ' ') + "    42  " + shownActivity + "\n";
  EXPECT_NE(list.out.find(line), std::string::npos) << list.out;
  EXPECT_EQ(door.Received(), std::string("L\0\0", 3));
}

}  // namespace
