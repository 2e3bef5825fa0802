// A board that cannot hand the door a socket listens on a port and the door
// connects back to it (DOOR_COM1=tcp:HOST:PORT): the built door against a
// loopback listener the test opens, the connection its caller's line with
// telnet or raw, and a refused port a driver that will not initialise.
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "ra-files/bbstree.h"
#include "support/e2e_door.h"

using namespace qova::rt;

namespace {

namespace fs = std::filesystem;

// A listening socket on 127.0.0.1 and a port the kernel chose.
struct Listener {
  int port = 0;
  int fd = -1;
  Listener() : fd(e2e::ListenOnLoopback(4, &port)) {}
  ~Listener() { Close(); }
  void Close() {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
  // The door's connection, or -1 when none came within ms.
  int Accept(int ms) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, ms) != 1) return -1;
    return ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
  }
};

class ConnectBackE2E : public ::testing::Test {
 protected:
  ConnectBackE2E() : root_(e2e::FreshDir("connect-back")) {
    bbstree::TreeOptions options;
    options.baud = 38400;
    tree_ = bbstree::MakeTree(root_ + "/bbs", options);
    fs::create_directories(root_ + "/door");
    fs::copy_file(e2e::BinDir() + "/rumour", root_ + "/door/rumour");
  }
  ~ConnectBackE2E() override {
    door_.reset();
    fs::remove_all(root_);
  }
  void Start(const std::string& mapping) {
    e2e::DoorOptions o;
    o.program = root_ + "/door/rumour";
    o.cwd = tree_.nodeDirs.at(0);
    o.env = {{"RA", tree_.raDir}, {"DOOR_LOCAL", "none"}, {"DOOR_COM1", mapping}};
    o.stderrFile = root_ + "/door.stderr";
    door_ = std::make_unique<e2e::DoorProcess>(o);
  }
  std::string Stderr() const { return e2e::ReadFile(root_ + "/door.stderr"); }
  std::string Rumours() const { return e2e::ReadFile(root_ + "/door/RUMOUR.DAT"); }

  std::string root_;
  bbstree::Tree tree_;
  std::unique_ptr<e2e::DoorProcess> door_;
};

// The door connects to the board's port; the caller types a rumour with a
// telnet NOP inside it: a telnet line takes the NOP out, a raw line keeps
// its bytes.
TEST_F(ConnectBackE2E, TheConnectionToTheBoardsPortIsTheCallersLine) {
  const struct {
    const char* what;
    const char* host;
    const char* options;
    std::string stored;
  } cases[] = {
      {"telnet, by address", "127.0.0.1", ",telnet", "From the board"},
      {"telnet, by name", "localhost", ",telnet", "From the board"},
      {"raw", "127.0.0.1", "", "From the \xFF\xF1" "board"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(root_ + "/door/RUMOUR.DAT");
    Listener board;
    Start(std::string("tcp:") + c.host + ":" + std::to_string(board.port) + c.options);
    const int line = board.Accept(15000);
    ASSERT_GE(line, 0) << Stderr();
    e2e::ByteReader caller(line);
    ASSERT_TRUE(caller.WaitFor("Rumour")) << Stderr() << caller.Received();
    caller.Send("From the \xFF\xF1" "board\r");
    ASSERT_TRUE(caller.WaitFor("Save Rumour")) << Stderr() << caller.Received();
    caller.Send("\r");
    EXPECT_EQ(e2e::WaitExitReading(*door_, caller, 30000), 0) << Stderr();
    EXPECT_TRUE(caller.Closed());
    EXPECT_NE(Rumours().find(c.stored + "\r\n"), std::string::npos) << Rumours();
    EXPECT_NE(caller.Received().find("Another Qel Production"), std::string::npos);
  }
}

// Nobody listens on the port: the driver refuses to initialise, as for any
// COM port the door cannot open, and standard error says why.
TEST_F(ConnectBackE2E, ARefusedPortIsADriverThatWillNotInitialise) {
  int port;
  {
    Listener closed;
    port = closed.port;
  }  // closed again: the port refuses
  const std::string mapping = "tcp:127.0.0.1:" + std::to_string(port) + ",telnet";
  Start(mapping);
  EXPECT_EQ(door_->Wait(15000), 0) << Stderr();
  const std::string err = Stderr();
  EXPECT_NE(err.find("Unable to initialize fossil driver!!"), std::string::npos) << err;
  EXPECT_NE(err.find("rumour: DOOR_COM1=" + mapping + ": cannot connect to 127.0.0.1 port " + std::to_string(port) +
                     ": Connection refused\n"),
            std::string::npos)
      << err;
  EXPECT_FALSE(fs::exists(root_ + "/door/RUMOUR.DAT"));
}

}  // namespace
