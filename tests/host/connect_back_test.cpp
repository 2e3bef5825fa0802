// Connecting back to a board's port: the addresses a mapping may name, and
// the connection made, refused, or given up on a port that never answers.
#include "platform/linux/connect_back.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "platform/linux/serial_driver.h"
#include "support/e2e_door.h"

using namespace qova::rt;

namespace {

TEST(ConnectBackAddress, HostAndPortOrWhatIsWrong) {
  const struct {
    const char* text;
    std::optional<std::pair<std::string, int>> address;
    const char* why;
  } cases[] = {
      {"127.0.0.1:2323", std::pair<std::string, int>{"127.0.0.1", 2323}, ""},
      {"board.example:1", std::pair<std::string, int>{"board.example", 1}, ""},
      {"[::1]:65535", std::pair<std::string, int>{"::1", 65535}, ""},
      {"localhost", std::nullopt, "\"localhost\" is not HOST:PORT"},
      {":2323", std::nullopt, "no host before the port in \":2323\""},
      {"host:0", std::nullopt, "\"0\" is not a port from 1 to 65535"},
      {"host:65536", std::nullopt, "\"65536\" is not a port from 1 to 65535"},
      {"host:23x", std::nullopt, "\"23x\" is not a port from 1 to 65535"},
      {"host:", std::nullopt, "\"\" is not a port from 1 to 65535"},
      {"[::1]2323", std::nullopt, "\"[::1]2323\" is not [ADDRESS]:PORT"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::string host, why;
    int port = 0;
    EXPECT_EQ(platform::ParseConnectBackAddress(c.text, &host, &port, &why), c.address.has_value());
    if (c.address) {
      EXPECT_EQ(host, c.address->first);
      EXPECT_EQ(port, c.address->second);
    } else {
      EXPECT_EQ(why, c.why);
    }
  }
  // As a whole mapping, with the line's options after it.
  platform::SerialMapping m;
  ASSERT_TRUE(platform::ParseSerialMapping("tcp:localhost:2323,telnet,auto", &m));
  EXPECT_EQ(m.transport, platform::SerialMapping::Transport::kTcp);
  EXPECT_EQ(m.path, "localhost");
  EXPECT_EQ(m.tcpPort, 2323);
  EXPECT_TRUE(m.options.telnet);
  EXPECT_TRUE(m.options.findTerminal);
  std::string why;
  EXPECT_FALSE(platform::ParseSerialMapping("tcp:2323", &m, &why));
  EXPECT_EQ(why, "\"2323\" is not HOST:PORT");
}

TEST(ConnectBack, ConnectsToAListeningPortByAddressAndByName) {
  int port = 0;
  const int listener = e2e::ListenOnLoopback(4, &port);
  for (const char* host : {"127.0.0.1", "localhost", "LOCALHOST"}) {
    SCOPED_TRACE(host);
    std::string why;
    const int fd = platform::ConnectBack(host, port, 2000, &why);
    ASSERT_GE(fd, 0) << why;
    const int board = ::accept(listener, nullptr, nullptr);
    ASSERT_GE(board, 0);
    ASSERT_EQ(::write(fd, "x", 1), 1);
    char got = 0;
    pollfd p{board, POLLIN, 0};
    ASSERT_EQ(::poll(&p, 1, 2000), 1);
    EXPECT_EQ(::read(board, &got, 1), 1);
    EXPECT_EQ(got, 'x');
    ::close(board);
    ::close(fd);
  }
  ::close(listener);
}

// Refused at once; a port whose backlog is full never answers, and the
// door gives up on it at the time it was given; a name nobody knows.
TEST(ConnectBack, ARefusedSilentOrUnknownBoardIsNoLine) {
  int refusedPort = 0;
  ::close(e2e::ListenOnLoopback(1, &refusedPort));
  std::string why;
  EXPECT_EQ(platform::ConnectBack("127.0.0.1", refusedPort, 2000, &why), -1);
  EXPECT_EQ(why, "cannot connect to 127.0.0.1 port " + std::to_string(refusedPort) + ": Connection refused");

  // A listener that never accepts, its queue filled: a further connection
  // gets no answer to its SYN.
  int silentPort = 0;
  const int silent = e2e::ListenOnLoopback(0, &silentPort);
  std::vector<int> fillers;
  for (int i = 0; i < 8; ++i) {
    std::string ignored;
    const int fd = platform::ConnectBack("127.0.0.1", silentPort, 100, &ignored);
    if (fd < 0) break;
    fillers.push_back(fd);
  }
  ASSERT_LT(fillers.size(), 8u) << "the listener's queue never filled";
  EXPECT_EQ(platform::ConnectBack("127.0.0.1", silentPort, 100, &why), -1);
  EXPECT_EQ(why, "cannot connect to 127.0.0.1 port " + std::to_string(silentPort) + ": no answer within 100 ms");
  for (int fd : fillers) ::close(fd);
  ::close(silent);

  EXPECT_EQ(platform::ConnectBack("no-such-board.invalid", 2323, 100, &why), -1);
  EXPECT_EQ(why, "cannot connect to no-such-board.invalid port 2323: no address for no-such-board.invalid (an address, "
                 "or a name in /etc/hosts)");
}

}  // namespace
