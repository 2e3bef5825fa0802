// The Linux host on a sysop's terminal: a pseudo-terminal with libvterm as
// the terminal judges what ncurses shows of the screen memory, the keys the
// host decodes from what the terminal sends, and the last screen left
// readable after the door has gone.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>

#include "platform/linux/linux_host.h"
#include "support/vterm_screen.h"

using namespace qova::rt;

namespace fs = std::filesystem;

namespace {

class PtyDoor {
 public:
  explicit PtyDoor(const std::function<int()>& body) {
    struct winsize ws = {};
    ws.ws_row = 25;
    ws.ws_col = 80;
    pid_ = forkpty(&master_, nullptr, nullptr, &ws);
    if (pid_ == 0) {
      setenv("TERM", "xterm-256color", 1);
      unsetenv("DOOR_LOCAL");
      for (int n = 1; n <= 8; ++n) unsetenv(("DOOR_COM" + std::to_string(n)).c_str());
      _exit(body());
    }
  }
  ~PtyDoor() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
  }
  bool Started() const { return pid_ > 0; }

  // Feeds what the door's terminal shows to the judge until done() holds or
  // a few seconds passed (a door that is stuck fails the test, not hangs it).
  bool PumpUntil(const std::function<bool()>& done) {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done()) {
      if (std::chrono::steady_clock::now() > until) return false;
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, 20) > 0) {
        char buf[4096];
        ssize_t n = read(master_, buf, sizeof buf);
        if (n > 0) screen.FeedUtf8(std::string_view(buf, static_cast<std::size_t>(n)));
      }
    }
    return true;
  }
  void Type(const std::string& bytes) { ASSERT_EQ(write(master_, bytes.data(), bytes.size()), ssize_t(bytes.size())); }
  // True once the door has ended; its exit code in *code.
  bool Ended(int* code) {
    if (pid_ <= 0) return true;
    int status;
    if (waitpid(pid_, &status, WNOHANG) != pid_) return false;
    pid_ = -1;
    *code = WIFEXITED(status) ? WEXITSTATUS(status) : 100;
    return true;
  }

  vtjudge::TerminalScreen screen{25, 80};

 private:
  pid_t pid_ = -1;
  int master_ = -1;
};

TEST(HostTerminal, ShowsTheScreenReadsKeysAndLeavesTheLastScreen) {
  std::random_device rd;
  const fs::path keysFile = fs::temp_directory_path() / ("hostterm-keys-" + std::to_string(rd()));
  PtyDoor door([&keysFile] {
    auto host = platform::MakeLinuxHost();
    if (!host->Console().HasSysopTerminal()) return 3;
    platform::LocalScreen& s = host->Console().Screen();
    const uint8_t hi[] = {'H', 'i', 0xDB};
    s.Write(hi, 2, 0x1E);  // yellow on blue
    s.Put(5, 2, platform::Cell{0xDB, 0x0C});
    s.Put(6, 2, platform::Cell{0x01, 0x8A});  // the smiley, blinking bright green
    s.SetCursorAbsolute(10, 3);
    host->Console().Present(true);
    std::ofstream out(keysFile, std::ios::binary);
    for (int i = 0; i < 8; ++i) out << int(host->Console().LocalReadKey()) << ' ';
    out.close();
    s.SetCursorShape(platform::kCursorHidden);
    s.Put(1, 4, platform::Cell{'E', 0x07});
    host.reset();  // the door ends
    return 0;
  });
  ASSERT_TRUE(door.Started());
  auto& vt = door.screen;
  ASSERT_TRUE(door.PumpUntil([&] { return vt.Char(1, 1) == 'H' && vt.Char(6, 2) == 0x01; }));
  EXPECT_EQ(vt.Char(2, 1), 'i');
  EXPECT_EQ(vt.Attr(1, 1), 0x1E);
  EXPECT_EQ(vt.Char(5, 2), 0xDB);
  EXPECT_EQ(vt.Attr(5, 2), 0x0C);
  EXPECT_EQ(vt.Attr(6, 2), 0x8A);
  ASSERT_TRUE(door.PumpUntil([&] { return vt.CursorCol() == 10 && vt.CursorRow() == 3; }));

  door.Type("\x1b[A");  // Up
  door.Type("x");
  door.Type("\x1bOP");  // F1
  door.Type("\x1b[1;3P");  // Alt+F1
  door.Type("\x1b");  // ESC alone: the key once the terminal is quiet
  int code = -1;
  ASSERT_TRUE(door.PumpUntil([&] { return door.Ended(&code); }));
  EXPECT_EQ(code, 0);
  std::ifstream in(keysFile);
  std::string keys((std::istreambuf_iterator<char>(in)), {});
  fs::remove(keysFile);
  EXPECT_EQ(keys, "0 72 120 0 59 0 104 27 ");

  // ncurses has let the terminal go; the last screen is printed on it.
  door.PumpUntil([&] { return vt.Char(1, 4) == 'E'; });
  EXPECT_EQ(vt.RowText(1).substr(0, 3), "Hi ");
  EXPECT_EQ(vt.Char(1, 1), 'H');
  EXPECT_EQ(vt.Attr(1, 1), 0x1E);
  EXPECT_EQ(vt.Char(5, 2), 0xDB);
  EXPECT_EQ(vt.Attr(5, 2), 0x0C);
  EXPECT_EQ(vt.Char(1, 4), 'E');
}

TEST(HostTerminal, DoorLocalNoneKeepsTheTerminalHeadless) {
  PtyDoor door([] {
    setenv("DOOR_LOCAL", "none", 1);
    auto host = platform::MakeLinuxHost();
    return host->Console().HasSysopTerminal() ? 3 : 0;
  });
  int code = -1;
  ASSERT_TRUE(door.PumpUntil([&] { return door.Ended(&code); }));
  EXPECT_EQ(code, 0);

  PtyDoor stdio([] {
    setenv("DOOR_COM1", "stdio,telnet", 1);  // the caller is on standard input and output
    auto host = platform::MakeLinuxHost();
    return host->Console().HasSysopTerminal() ? 3 : 0;
  });
  ASSERT_TRUE(stdio.PumpUntil([&] { return stdio.Ended(&code); }));
  EXPECT_EQ(code, 0);
}

}  // namespace
