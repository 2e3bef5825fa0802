// The door's end of the sysop's seat on real Unix-domain sockets: what it
// makes at the socket path and what it refuses to touch, who may sit, what
// happens to a seat that sends garbage or stops reading, and the goodbye.
#include "platform/linux/seat_server.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

using namespace qova::rt;

namespace fs = std::filesystem;
namespace seat = platform::seat;

namespace {

std::string FreshDir() {
  std::random_device rd;
  fs::path p = fs::temp_directory_path() / ("seat-" + std::to_string(rd()) + std::to_string(rd()));
  fs::create_directories(p);
  return p.string();
}

int ConnectTo(const std::string& path) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path, path.data(), path.size());
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

void Send(int fd, const std::vector<uint8_t>& bytes) {
  ASSERT_EQ(::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
}

std::vector<uint8_t> Hello(uint8_t type) {
  std::vector<uint8_t> m;
  seat::Append(m, type, nullptr, 0);
  return m;
}

class SeatServerTest : public ::testing::Test {
 protected:
  SeatServerTest() : dir_(FreshDir()), path_(dir_ + "/SEAT1.SOCK") {}
  ~SeatServerTest() override { fs::remove_all(dir_); }

  // Services the server until done() holds or two seconds pass.
  bool ServiceUntil(platform::SeatServer& server, const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (std::chrono::steady_clock::now() < deadline) {
      server.Service();
      if (done()) return true;
      ::usleep(2000);
    }
    return false;
  }
  // A seat of this user that said who it is, once the server took it.
  int Sit(platform::SeatServer& server, uint8_t hello) {
    const int before = server.SeatCount();
    int fd = ConnectTo(path_);
    Send(fd, Hello(hello));
    EXPECT_TRUE(ServiceUntil(server, [&] { return server.SeatCount() == before + 1; }));
    return fd;
  }
  // Everything the door sent to fd until it closed or went quiet for 200 ms.
  static std::vector<seat::Message> Received(int fd) {
    seat::Reader reader(seat::From::kDoor);
    std::vector<seat::Message> messages;
    for (;;) {
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, 200) <= 0) break;
      uint8_t buf[8192];
      ssize_t n = ::recv(fd, buf, sizeof buf, 0);
      if (n <= 0) break;
      EXPECT_TRUE(reader.Feed(buf, static_cast<std::size_t>(n), messages));
    }
    return messages;
  }
  static bool ClosedByDoor(int fd) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 1000) <= 0) return false;
    uint8_t b;
    return ::recv(fd, &b, 1, 0) == 0;
  }

  std::string dir_;
  std::string path_;
};

TEST_F(SeatServerTest, TheSocketIsTheDoorUsersAloneAndGoesWithTheDoor) {
  // Whatever the umask the BBS started the door with: none, the usual, one
  // that takes the owner's own bits.
  for (mode_t mask : {mode_t{022}, mode_t{0}, mode_t{0277}}) {
    SCOPED_TRACE(mask);
    const mode_t old = ::umask(mask);
    {
      platform::SeatServer server;
      ASSERT_TRUE(server.Listen(path_));
      struct stat st;
      ASSERT_EQ(::lstat(path_.c_str(), &st), 0);
      EXPECT_TRUE(S_ISSOCK(st.st_mode));
      EXPECT_EQ(st.st_mode & 07777, 0600u);
      EXPECT_EQ(st.st_uid, ::geteuid());
    }
    EXPECT_EQ(::umask(old), mask);  // the door's umask is left as it was
    EXPECT_FALSE(fs::exists(fs::symlink_status(path_)));
  }
}

// Whatever is at the socket path and is not a socket this user's gone door
// left is never followed, never removed, and no seat is offered.
TEST_F(SeatServerTest, NothingButAStaleSocketIsEverReplaced) {
  const std::string target = dir_ + "/precious";
  std::ofstream(target) << "keep me";
  struct Case {
    const char* name;
    std::function<void()> make;
  };
  const std::vector<Case> cases = {
      {"a regular file", [&] { std::ofstream(path_) << "a file"; }},
      {"a symlink to a file", [&] { fs::create_symlink(target, path_); }},
      {"a symlink to nowhere", [&] { fs::create_symlink(dir_ + "/nowhere", path_); }},
      {"a directory", [&] { fs::create_directory(path_); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(path_);
    c.make();
    const auto before = fs::symlink_status(path_).type();
    platform::SeatServer server;
    EXPECT_FALSE(server.Listen(path_));
    server.Close(0);
    EXPECT_EQ(fs::symlink_status(path_).type(), before);
    EXPECT_FALSE(fs::exists(dir_ + "/nowhere"));
  }
  std::ifstream in(target);
  std::string text;
  std::getline(in, text);
  EXPECT_EQ(text, "keep me");
}

TEST_F(SeatServerTest, AStaleSocketIsReplacedALiveDoorsIsNot) {
  {
    // A door killed without its goodbye leaves its socket behind.
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path_.data(), path_.size());
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ::close(fd);
  }
  platform::SeatServer first;
  EXPECT_TRUE(first.Listen(path_));
  platform::SeatServer second;
  EXPECT_FALSE(second.Listen(path_));  // the first door is alive
  second.Close(0);
  EXPECT_TRUE(fs::exists(fs::symlink_status(path_)));  // and keeps its socket
  int seatFd = ConnectTo(path_);
  EXPECT_GE(seatFd, 0);
  ::close(seatFd);
}

TEST_F(SeatServerTest, AnotherUsersSeatIsRefused) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run a peer as another user";
  platform::SeatServer server;
  ASSERT_TRUE(server.Listen(path_));
  // The peer runs as nobody: it may reach the socket (the directory and the
  // socket are opened up for it, so only the credentials check stands in
  // its way), asks for the facts, and reports what it got.
  ::chmod(dir_.c_str(), 0755);
  ::chmod(path_.c_str(), 0666);
  int report[2];
  ASSERT_EQ(::pipe(report), 0);
  pid_t pid = ::fork();
  if (pid == 0) {
    ::close(report[0]);
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) _exit(3);
    int fd = ConnectTo(path_);
    if (fd < 0) _exit(4);
    std::vector<uint8_t> ask = Hello(seat::kAsk);
    ::send(fd, ask.data(), ask.size(), MSG_NOSIGNAL);
    uint8_t buf[64];
    pollfd p{fd, POLLIN, 0};
    ssize_t n = ::poll(&p, 1, 2000) > 0 ? ::recv(fd, buf, sizeof buf, 0) : -2;
    // The door closed without a word (a reset, when it closed on our unread question).
    _exit(n == 0 || (n == -1 && errno == ECONNRESET) ? 0 : 5);
  }
  ::close(report[1]);
  int status = 0;
  ServiceUntil(server, [&] { return ::waitpid(pid, &status, WNOHANG) == pid; });
  ::close(report[0]);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(server.SeatCount(), 0);

  // The door's own user still sits down.
  int fd = ConnectTo(path_);
  Send(fd, Hello(seat::kAsk));
  std::vector<seat::Message> got;
  ServiceUntil(server, [&] { return server.SeatCount() == 0; });
  got = Received(fd);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].type, seat::kFacts);
  ::close(fd);
}

// A seat that sends what no seat sends is dropped; the door and the other seats go on.
TEST_F(SeatServerTest, ASeatSendingGarbageIsDroppedAndTheOthersStay) {
  platform::SeatServer server;
  ASSERT_TRUE(server.Listen(path_));
  int good = Sit(server, seat::kAttach);

  std::mt19937 rng(18);
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  };
  std::vector<uint8_t> random(4096);
  for (auto& b : random) b = static_cast<uint8_t>(rng());
  random[0] = 'Z';  // never a type a seat sends
  std::vector<uint8_t> tooManyKeys;
  std::vector<uint8_t> keys(seat::kMaxKeys + 1, 'x');
  seat::Append(tooManyKeys, seat::kAttach, nullptr, 0);
  seat::Append(tooManyKeys, seat::kKeys, keys.data(), keys.size());
  std::vector<uint8_t> watcherTypes = Hello(seat::kWatch);
  seat::Append(watcherTypes, seat::kKeys, keys.data(), 3);
  std::vector<uint8_t> screenFromSeat(3 + seat::kScreenPayload, 0);
  screenFromSeat[0] = seat::kScreen;
  const std::vector<Case> cases = {
      {"random bytes", random},
      {"a keys message longer than a seat's", tooManyKeys},
      {"keys from a watcher", watcherTypes},
      {"a door's message", screenFromSeat},
      {"said who it is twice", [] {
         auto m = Hello(seat::kWatch);
         auto again = Hello(seat::kAttach);
         m.insert(m.end(), again.begin(), again.end());
         return m;
       }()},
      {"closed in the middle of a message", {seat::kKeys, 10, 0, 'a'}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int bad = ConnectTo(path_);
    ASSERT_GE(bad, 0);
    ::send(bad, c.bytes.data(), c.bytes.size(), MSG_NOSIGNAL);
    if (std::string(c.name) == "closed in the middle of a message") ::shutdown(bad, SHUT_WR);
    EXPECT_TRUE(ServiceUntil(server, [&] { return server.SeatCount() == 1; }));
    ::close(bad);
  }
  // The first seat still has the keyboard.
  const uint8_t typed[] = {'h', 'i', 0, 72};
  std::vector<uint8_t> m;
  seat::Append(m, seat::kKeys, typed, sizeof typed);
  Send(good, m);
  ASSERT_TRUE(ServiceUntil(server, [&] { return server.Keys().size() == 4; }));
  EXPECT_EQ(std::vector<uint8_t>(server.Keys().begin(), server.Keys().end()),
            std::vector<uint8_t>(std::begin(typed), std::end(typed)));
  ::close(good);
}

TEST_F(SeatServerTest, OnlyTheFirstAttachedSeatHasTheKeyboard) {
  platform::SeatServer server;
  ASSERT_TRUE(server.Listen(path_));
  int first = Sit(server, seat::kAttach);
  int second = Sit(server, seat::kAttach);
  for (int i = 0; i < 20; ++i) server.Service();
  auto roleOf = [](const std::vector<seat::Message>& got) {
    for (const auto& m : got)
      if (m.type == seat::kRole) return static_cast<int>(m.payload.at(0));
    return -1;
  };
  EXPECT_EQ(roleOf(Received(first)), 1);
  EXPECT_EQ(roleOf(Received(second)), 0);
  // The second seat's keys would be a watcher's: it is dropped for them.
  std::vector<uint8_t> m;
  const uint8_t k = 'x';
  seat::Append(m, seat::kKeys, &k, 1);
  Send(second, m);
  EXPECT_TRUE(ServiceUntil(server, [&] { return server.SeatCount() == 1; }));
  EXPECT_TRUE(server.Keys().empty());
  // Half an extended key (its 0 without the scan code) would leave the door
  // waiting for the rest: the seat is dropped for it, keyboard or not.
  std::vector<uint8_t> half;
  const uint8_t lone0 = 0;
  seat::Append(half, seat::kKeys, &lone0, 1);
  Send(first, half);
  EXPECT_TRUE(ServiceUntil(server, [&] { return server.SeatCount() == 0; }));
  EXPECT_TRUE(server.Keys().empty());
  ::close(first);
  ::close(second);
}

// Connections that never say who they are (more than there are places for
// seats) keep nobody out: the sysop sits at once and gets the keyboard, a
// late hello within the time still counts, and the silent ones are let go
// after the hello wait.
TEST_F(SeatServerTest, SilentConnectionsNeitherKeepTheSysopOutNorStay) {
  platform::SeatServer server;
  ASSERT_TRUE(server.Listen(path_));
  std::vector<int> silent;
  for (int i = 0; i < 12; ++i) {
    silent.push_back(ConnectTo(path_));
    ASSERT_GE(silent.back(), 0);
    server.Service();
  }
  const auto start = std::chrono::steady_clock::now();
  int sysop = ConnectTo(path_);
  ASSERT_GE(sysop, 0);
  Send(sysop, Hello(seat::kAttach));
  std::vector<seat::Message> got;
  for (int i = 0; i < 20; ++i) server.Service();
  got = Received(sysop);
  ASSERT_FALSE(got.empty()) << "the sysop was refused";
  EXPECT_EQ(got[0].type, seat::kRole);
  EXPECT_EQ(got[0].payload, std::vector<uint8_t>{1});

  // One of them says who it is after a second: in time, so it stays.
  while (std::chrono::steady_clock::now() - start < std::chrono::seconds(1)) {
    server.Service();
    ::usleep(20000);
  }
  const int late = silent.back();
  silent.pop_back();
  Send(late, Hello(seat::kWatch));
  // The rest are let go once the hello wait is over; the two seats stay.
  const auto deadline = start + platform::SeatServer::kHelloWait + std::chrono::seconds(2);
  while (server.SeatCount() > 2 && std::chrono::steady_clock::now() < deadline) {
    server.Service();
    ::usleep(20000);
  }
  EXPECT_EQ(server.SeatCount(), 2);
  for (int fd : silent) {
    EXPECT_TRUE(ClosedByDoor(fd));
    ::close(fd);
  }
  got = Received(late);
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(got[0].type, seat::kRole);
  EXPECT_EQ(got[0].payload, std::vector<uint8_t>{0});
  ::close(late);
  ::close(sysop);
}

// A seat that stops reading never holds the door: each present returns at
// once, at most one screen waits for it, and when it reads again it gets
// the newest screen.
TEST_F(SeatServerTest, AStalledSeatGetsTheNewestScreenWhenItReadsAgain) {
  platform::SeatServer server;
  ASSERT_TRUE(server.Listen(path_));
  int stalled = ConnectTo(path_);
  int small = 4096;
  ::setsockopt(stalled, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  Send(stalled, Hello(seat::kWatch));
  ASSERT_TRUE(ServiceUntil(server, [&] { return server.SeatCount() == 1; }));

  platform::LocalScreen screen;
  for (int i = 0; i < 2000; ++i) {
    const std::string text = "frame " + std::to_string(i) + "   ";
    screen.SetCursorAbsolute(1, 1);
    screen.Write(reinterpret_cast<const uint8_t*>(text.data()), static_cast<int>(text.size()), 0x07);
    server.Present(screen, true);
    server.Service();
  }
  EXPECT_EQ(server.SeatCount(), 1);
  // Reading again: the screens that come are whole (the rows that changed
  // since the last one it took), and the last is the newest.
  platform::LocalScreen seen;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  seat::Reader reader(seat::From::kDoor);
  int screens = 0;
  while (std::chrono::steady_clock::now() < deadline && seen.Cells() != screen.Cells()) {
    server.Present(screen, true);
    server.Service();
    uint8_t buf[16384];
    ssize_t n = ::recv(stalled, buf, sizeof buf, MSG_DONTWAIT);
    if (n <= 0) continue;
    std::vector<seat::Message> messages;
    ASSERT_TRUE(reader.Feed(buf, static_cast<std::size_t>(n), messages));
    for (const auto& m : messages) {
      if (m.type == seat::kScreen) {
        ASSERT_TRUE(seat::ReadScreen(m.payload, seen));
      } else if (m.type == seat::kRows) {
        ASSERT_TRUE(seat::ReadRows(m.payload, seen));
      } else {
        continue;
      }
      ++screens;
    }
  }
  EXPECT_TRUE(seen.Cells() == screen.Cells());
  EXPECT_LT(screens, 2000);  // frames were skipped, not queued
  ::close(stalled);
}

TEST_F(SeatServerTest, ASeatGetsTheWholeScreenFirstAndThenOnlyTheRowsThatChanged) {
  platform::SeatServer server;
  ASSERT_TRUE(server.Listen(path_));
  const int first = Sit(server, seat::kWatch);
  platform::LocalScreen screen;
  auto write = [&](int row, const std::string& text) {
    screen.SetCursorAbsolute(1, row);
    screen.Write(reinterpret_cast<const uint8_t*>(text.data()), static_cast<int>(text.size()), 0x1F);
    server.Present(screen, true);
  };
  write(1, "title");
  write(10, "a line at row ten");
  write(10, "the same row again");
  const int later = Sit(server, seat::kWatch);
  server.Present(screen, true);  // the screen as it stands, to the seat that came
  write(20, "row twenty");
  // What each seat was sent, in order, and the screen it makes.
  auto replay = [](const std::vector<seat::Message>& messages, std::string* kinds) {
    platform::LocalScreen seen;
    for (const auto& m : messages) {
      if (m.type == seat::kScreen) {
        EXPECT_TRUE(seat::ReadScreen(m.payload, seen));
        *kinds += "S ";
      } else if (m.type == seat::kRows) {
        EXPECT_TRUE(seat::ReadRows(m.payload, seen));
        *kinds += "D" + std::to_string(m.payload[0]) + "x" + std::to_string(m.payload[1]) + " ";
      }
    }
    return seen.Cells();
  };
  std::string firstKinds, laterKinds;
  EXPECT_TRUE(replay(Received(first), &firstKinds) == screen.Cells());
  EXPECT_TRUE(replay(Received(later), &laterKinds) == screen.Cells());
  EXPECT_EQ(firstKinds, "S D10x1 D10x1 D20x1 ");
  EXPECT_EQ(laterKinds, "S D20x1 ");
  ::close(first);
  ::close(later);
}

TEST_F(SeatServerTest, WatchingSeatsHearHowTheDoorEnded) {
  auto server = std::make_unique<platform::SeatServer>();
  ASSERT_TRUE(server->Listen(path_));
  int fd = Sit(*server, seat::kWatch);
  server->Close(101);
  EXPECT_FALSE(fs::exists(fs::symlink_status(path_)));
  int code = -1;
  for (const auto& m : Received(fd))
    if (m.type == seat::kEnded) {
      ASSERT_TRUE(seat::ReadEnded(m.payload, &code));
    }
  EXPECT_EQ(code, 101);
  ::close(fd);
}

}  // namespace
