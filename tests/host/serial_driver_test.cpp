// The host serial driver on real transports: a socket pair, a TCP
// connection on 127.0.0.1, a pseudo-terminal, standard input and output of
// a child process. The test plays the caller on the other end.
#include "platform/linux/serial_driver.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/host.h"
#include "support/cp437_table.h"

using namespace qova::rt;

using platform::SerialDriver;

namespace {

constexpr uint16_t kCarrier = platform::kStatusCarrier;
constexpr uint16_t kDataReady = platform::kStatusDataReady;
constexpr uint16_t kTxEmpty = platform::kStatusTxEmpty;
constexpr uint16_t kSignature = platform::kFossilSignature;

// Real time a test waits for the other end at most before it gives up.
constexpr auto kPatience = std::chrono::seconds(10);

std::string Fd(int fd, const std::string& options = "") { return "fd:" + std::to_string(fd) + options; }

// Writes all of s to the caller's end.
void PeerWrite(int fd, const std::string& s) {
  std::size_t done = 0;
  while (done < s.size()) {
    ssize_t w = write(fd, s.data() + done, s.size() - done);
    ASSERT_GT(w, 0) << "peer write failed";
    done += static_cast<std::size_t>(w);
  }
}

// Reads from the caller's end until n bytes came, the end of the file, or patience ran out.
std::string PeerRead(int fd, std::size_t n) {
  std::string got;
  auto until = std::chrono::steady_clock::now() + kPatience;
  while (got.size() < n && std::chrono::steady_clock::now() < until) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    char buf[65536];
    ssize_t r = read(fd, buf, std::min(sizeof buf, n - got.size()));
    if (r <= 0) break;
    got.append(buf, static_cast<std::size_t>(r));
  }
  return got;
}

// Reads whatever the caller's end has (waiting for some, within patience); "" at the end.
std::string PeerReadSome(int fd) {
  pollfd p{fd, POLLIN, 0};
  if (poll(&p, 1, static_cast<int>(std::chrono::milliseconds(kPatience).count())) <= 0) return "";
  char buf[65536];
  ssize_t r = read(fd, buf, sizeof buf);
  return r > 0 ? std::string(buf, static_cast<std::size_t>(r)) : "";
}

// True when the caller's end reads the end of the file (within patience).
bool PeerSeesEnd(int fd) {
  auto until = std::chrono::steady_clock::now() + kPatience;
  while (std::chrono::steady_clock::now() < until) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    char buf[256];
    ssize_t r = read(fd, buf, sizeof buf);
    if (r == 0 || (r < 0 && errno != EAGAIN && errno != EINTR)) return true;
  }
  return false;
}

// Reads the status until all of the bits in want are set or the carrier is gone.
uint16_t StatusUntil(SerialDriver& d, uint16_t want) {
  auto until = std::chrono::steady_clock::now() + kPatience;
  uint16_t s = d.Status(0);
  while ((s & want) != want && (s & kCarrier) && std::chrono::steady_clock::now() < until) s = d.Status(0);
  return s;
}

// Reads the status until the carrier is gone (or patience ran out).
bool CarrierGoes(SerialDriver& d) {
  auto until = std::chrono::steady_clock::now() + kPatience;
  while (std::chrono::steady_clock::now() < until)
    if ((d.Status(0) & kCarrier) == 0) return true;
  return false;
}

void SendAll(SerialDriver& d, const std::string& s) {
  for (unsigned char c : s) d.Send(0, c);
}

// Queues s and hands it to the kernel at once.
void SendNow(SerialDriver& d, const std::string& s) {
  SendAll(d, s);
  d.Pump();
}

// What the door reads: n bytes, each waited for.
std::string ReceiveN(SerialDriver& d, std::size_t n) {
  std::string got;
  while (got.size() < n) {
    if (!(d.Status(0) & kCarrier) && !(d.Status(0) & kDataReady)) break;
    got += static_cast<char>(d.Receive(0));
  }
  return got;
}

// A connected pair of stream sockets: door's end and caller's end.
struct SocketPair {
  int door = -1, peer = -1;
  SocketPair() {
    int sv[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, sv) == 0) {
      door = sv[0];
      peer = sv[1];
    }
  }
  ~SocketPair() {
    if (door >= 0) close(door);
    if (peer >= 0) close(peer);
  }
  void ClosePeer() {
    close(peer);
    peer = -1;
  }
};

// A TCP connection over the loopback interface.
struct TcpPair {
  int door = -1, peer = -1;
  TcpPair() {
    int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(listener, 1) != 0 ||
        getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
      close(listener);
      return;
    }
    peer = socket(AF_INET, SOCK_STREAM, 0);
    if (connect(peer, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) door = accept(listener, nullptr, nullptr);
    close(listener);
  }
  ~TcpPair() {
    if (door >= 0) close(door);
    if (peer >= 0) close(peer);
  }
};

// A pseudo-terminal: the caller on the master side, the door on the slave.
struct Pty {
  int master = -1, slave = -1;
  std::string slaveName;
  Pty() {
    master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return;
    slaveName = ptsname(master);
    slave = open(slaveName.c_str(), O_RDWR | O_NOCTTY);
  }
  ~Pty() {
    if (slave >= 0) close(slave);
    if (master >= 0) close(master);
  }
};

std::string AllBytes() {
  std::string s;
  for (int b = 0; b < 256; ++b) s += static_cast<char>(b);
  return s;
}

// ---- Mappings ----------------------------------------------------------------------

TEST(SerialMapping, ParsesTransportsAndOptions) {
  platform::SerialMapping m;
  ASSERT_TRUE(platform::ParseSerialMapping("fd:7,telnet,utf8", &m));
  EXPECT_EQ(m.transport, platform::SerialMapping::Transport::kFd);
  EXPECT_EQ(m.fd, 7);
  EXPECT_TRUE(m.options.telnet);
  EXPECT_TRUE(m.options.utf8);
  ASSERT_TRUE(platform::ParseSerialMapping("stdio,utf8", &m));
  EXPECT_EQ(m.transport, platform::SerialMapping::Transport::kStdio);
  EXPECT_FALSE(m.options.telnet);
  EXPECT_TRUE(m.options.utf8);
  ASSERT_TRUE(platform::ParseSerialMapping("fd:3,telnet,auto", &m));
  EXPECT_TRUE(m.options.telnet);
  EXPECT_FALSE(m.options.utf8);
  EXPECT_TRUE(m.options.findTerminal);
  ASSERT_TRUE(platform::ParseSerialMapping("/dev/ttyS0", &m));
  EXPECT_EQ(m.transport, platform::SerialMapping::Transport::kDevice);
  EXPECT_EQ(m.path, "/dev/ttyS0");
  EXPECT_FALSE(m.options.telnet || m.options.utf8 || m.options.findTerminal);
}

TEST(SerialDriver, RefusesPortsWithoutAUsableMapping) {
  // A descriptor number surely not open in this process.
  int closedFd = dup(0);
  ASSERT_GE(closedFd, 0);
  close(closedFd);
  const std::string cases[] = {"",      "fd:",       "fd:x",        "fd:-1",          "fd:3x",
                               "bogus", "tty0",      "stdio,bogus", "stdio,",         "fd:0,,utf8",
                               Fd(closedFd), "/nonexistent/tty", "/nonexistent/tty,telnet"};
  for (const std::string& mapping : cases) {
    SerialDriver d({mapping});
    EXPECT_NE(d.Init(0), kSignature) << "mapping \"" << mapping << "\"";
    EXPECT_EQ(d.Status(0), 0) << "mapping \"" << mapping << "\"";
  }
  SocketPair sp;
  SerialDriver d({Fd(sp.door)});
  EXPECT_NE(d.Init(1), kSignature);  // COM2 has no mapping
  EXPECT_NE(d.Init(8), kSignature);  // there is no COM9
  EXPECT_EQ(d.Receive(1), 0);        // a port never opened answers nothing and never waits
  d.Send(1, 'x');
  EXPECT_EQ(d.Init(0), kSignature);
}

TEST(SerialDriver, SaysWhyAPortCannotBeOpened) {
  int closedFd = dup(0);
  ASSERT_GE(closedFd, 0);
  close(closedFd);
  const std::string closed = std::to_string(closedFd);
  struct Case {
    std::string mapping, why;
  };
  const Case cases[] = {
      {"", "DOOR_COM1 is not set: it says how COM1 reaches the caller (fd:N, stdio or a device path)"},
      {"fd:x", "DOOR_COM1=fd:x: \"x\" after fd: is not a descriptor number"},
      {"fd:", "DOOR_COM1=fd:: \"\" after fd: is not a descriptor number"},
      {"tty0", "DOOR_COM1=tty0: \"tty0\" is none of fd:N, stdio or a device path"},
      {"stdio,bogus", "DOOR_COM1=stdio,bogus: unknown option \"bogus\" (telnet, utf8, auto)"},
      {"fd:3,telnet,utf8,auto",
       "DOOR_COM1=fd:3,telnet,utf8,auto: utf8 and auto together: auto finds out whether the caller's terminal is UTF-8"},
      {"fd:" + closed, "DOOR_COM1=fd:" + closed + ": descriptor " + closed + " is not open (the BBS did not pass it on)"},
      {"/nonexistent/tty,telnet", "DOOR_COM1=/nonexistent/tty,telnet: cannot open /nonexistent/tty: No such file or directory"},
  };
  for (const Case& c : cases) {
    SerialDriver d({c.mapping});
    EXPECT_NE(d.Init(0), kSignature) << c.mapping;
    EXPECT_EQ(d.InitFailure(0), c.why);
  }
  SocketPair sp;
  SerialDriver d({"", Fd(sp.door)});
  EXPECT_NE(d.Init(0), kSignature);
  ASSERT_EQ(d.Init(1), kSignature);
  EXPECT_EQ(d.InitFailure(1), "");
  EXPECT_EQ(d.InitFailure(0).rfind("DOOR_COM1 is not set", 0), 0u);
}

TEST(SerialDriver, TakesItsMappingsFromTheEnvironment) {
  SocketPair sp;
  setenv("DOOR_COM3", Fd(sp.door).c_str(), 1);
  unsetenv("DOOR_COM1");
  SerialDriver d;
  unsetenv("DOOR_COM3");
  EXPECT_NE(d.Init(0), kSignature);
  ASSERT_EQ(d.Init(2), kSignature);
  for (char c : std::string("com3")) d.Send(2, static_cast<uint8_t>(c));
  d.Pump();  // hands the bytes to the kernel
  EXPECT_EQ(PeerRead(sp.peer, 4), "com3");
}

// ---- Bytes both ways, carrier ------------------------------------------------------------

TEST(SerialDriver, MovesEveryByteBothWaysOverASocketPair) {
  SocketPair sp;
  SerialDriver d({Fd(sp.door)});
  ASSERT_EQ(d.Init(0), kSignature);
  uint16_t s = d.Status(0);
  EXPECT_TRUE(s & kCarrier);
  EXPECT_TRUE(s & kTxEmpty);
  EXPECT_FALSE(s & kDataReady);

  const std::string all = AllBytes();
  SendAll(d, all);
  d.Pump();
  EXPECT_EQ(PeerRead(sp.peer, all.size()), all);
  EXPECT_TRUE(StatusUntil(d, kTxEmpty) & kTxEmpty);

  PeerWrite(sp.peer, all);
  EXPECT_TRUE(StatusUntil(d, kDataReady) & kDataReady);
  EXPECT_EQ(ReceiveN(d, all.size()), all);
  EXPECT_FALSE(d.Status(0) & kDataReady);
}

TEST(SerialDriver, TransmitEmptyWaitsForTheCallerToTakeTheBytes) {
  // On a local socket the kernel keeps the bytes counted against the door
  // until the caller has read them: that is what "empty" waits for.
  SocketPair sp;
  SerialDriver d({Fd(sp.door)});
  ASSERT_EQ(d.Init(0), kSignature);
  SendAll(d, "queued");
  d.Pump();
  for (int i = 0; i < 50; ++i) EXPECT_FALSE(d.Status(0) & kTxEmpty);
  EXPECT_EQ(PeerRead(sp.peer, 6), "queued");
  EXPECT_TRUE(StatusUntil(d, kTxEmpty) & kTxEmpty);
}

TEST(SerialDriver, MovesBytesOverTcpAndLosesCarrierWhenTheCallerCloses) {
  TcpPair tcp;
  ASSERT_GE(tcp.door, 0);
  SerialDriver d({Fd(tcp.door)});
  ASSERT_EQ(d.Init(0), kSignature);
  SendAll(d, "Welcome\r\n");
  EXPECT_TRUE(StatusUntil(d, kTxEmpty) & kTxEmpty);
  EXPECT_EQ(PeerRead(tcp.peer, 9), "Welcome\r\n");
  PeerWrite(tcp.peer, "y");
  EXPECT_EQ(d.Receive(0), 'y');

  close(tcp.peer);
  tcp.peer = -1;
  EXPECT_TRUE(CarrierGoes(d));
  EXPECT_EQ(d.Receive(0), 0);  // nothing to wait for any more
  SendAll(d, "into the void");  // no SIGPIPE, no wait
  EXPECT_TRUE(d.Status(0) & kTxEmpty);
}

TEST(SerialDriver, CarrierLossIsSeenAfterTheLastBytesAreRead) {
  SocketPair sp;
  SerialDriver d({Fd(sp.door)});
  ASSERT_EQ(d.Init(0), kSignature);
  PeerWrite(sp.peer, "bye");
  sp.ClosePeer();
  EXPECT_TRUE(CarrierGoes(d));
  // What arrived before the hang-up can still be read.
  EXPECT_TRUE(d.Status(0) & kDataReady);
  EXPECT_EQ(ReceiveN(d, 3), "bye");
  EXPECT_EQ(d.Receive(0), 0);
}

TEST(SerialDriver, LoweringDtrHangsTheCallerUp) {
  SocketPair sp;
  TcpPair tcp;
  ASSERT_GE(tcp.door, 0);
  for (int fd : {sp.door, tcp.door}) {
    int peer = fd == sp.door ? sp.peer : tcp.peer;
    SerialDriver d({Fd(fd)});
    ASSERT_EQ(d.Init(0), kSignature);
    SendNow(d, "NO CARRIER");
    d.Dtr(0, false);
    EXPECT_FALSE(d.Status(0) & kCarrier);
    EXPECT_EQ(PeerRead(peer, 10), "NO CARRIER");
    EXPECT_TRUE(PeerSeesEnd(peer));
    d.Deinit(0);
  }
}

// Lowering DTR is no purge: bytes still in the driver's buffer, not yet
// handed to the kernel, reach the caller before the line drops.
TEST(SerialDriver, LoweringDtrFirstHandsOnWhatIsQueued) {
  SocketPair sp;
  TcpPair tcp;
  ASSERT_GE(tcp.door, 0);
  const std::string goodbye(3000, 'g');  // more than one write may take at once over TCP, less than the buffer
  for (int fd : {sp.door, tcp.door}) {
    int peer = fd == sp.door ? sp.peer : tcp.peer;
    SerialDriver d({Fd(fd)});
    ASSERT_EQ(d.Init(0), kSignature);
    SendNow(d, "Handed on. ");
    SendAll(d, goodbye);  // queued in the driver only
    std::thread caller([&] { EXPECT_EQ(PeerRead(peer, 11 + goodbye.size()), "Handed on. " + goodbye); });
    d.Dtr(0, false);
    caller.join();
    EXPECT_FALSE(d.Status(0) & kCarrier);
    EXPECT_TRUE(PeerSeesEnd(peer));
    d.Deinit(0);
  }
}

// A caller who reads nothing holds a hang-up only for a few seconds.
TEST(SerialDriver, LoweringDtrWaitsForACallerWhoDoesNotReadOnlyAFewSeconds) {
  SocketPair sp;
  SerialDriver d({Fd(sp.door)});
  ASSERT_EQ(d.Init(0), kSignature);
  SendAll(d, std::string(1000, 'x'));
  const auto start = std::chrono::steady_clock::now();
  d.Dtr(0, false);
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_FALSE(d.Status(0) & kCarrier);
  EXPECT_LT(waited, std::chrono::seconds(6));
  EXPECT_TRUE(PeerSeesEnd(sp.peer));
}

TEST(SerialDriver, DeinitHandsOnQueuedOutputAndLeavesTheLineOpen) {
  SocketPair sp;
  SerialDriver d({Fd(sp.door)});
  ASSERT_EQ(d.Init(0), kSignature);
  SendAll(d, "before the child");
  d.Deinit(0);
  EXPECT_EQ(PeerRead(sp.peer, 16), "before the child");
  EXPECT_EQ(d.Status(0), 0);  // closed
  // The descriptor is still the BBS's and still works.
  EXPECT_EQ(write(sp.door, "!", 1), 1);
  EXPECT_EQ(PeerRead(sp.peer, 1), "!");
  ASSERT_EQ(d.Init(0), kSignature);
  SendNow(d, "after");
  EXPECT_EQ(PeerRead(sp.peer, 5), "after");
}

TEST(SerialDriver, PurgeDropsWhatWasNotYetSent) {
  SocketPair sp;
  SerialDriver d({Fd(sp.door)});
  ASSERT_EQ(d.Init(0), kSignature);
  SendNow(d, "sent");
  SendAll(d, "dropped");  // still in the driver's buffer
  d.Purge(0);
  SendNow(d, "!");
  EXPECT_EQ(PeerRead(sp.peer, 5), "sent!");
}

TEST(SerialDriver, PurgeNeverCutsACharacterOrATelnetPairInTwo) {
  // The caller stops reading; the door fills the line with three-byte
  // glyphs (or doubled 255s), so the kernel's last partial write ends
  // inside one somewhere; then the door purges and sends a marker. What the
  // caller finally reads must still be whole units, then the marker. The
  // lead-in bytes shift the units against the kernel's cut.
  struct Case {
    const char* options;
    uint8_t fill;        // a door byte that goes out as a unit of unitSize line bytes
    std::size_t unitSize;
  };
  for (const Case& c : {Case{",utf8", 0xDB, 3}, Case{",telnet", 0xFF, 2}}) {
    for (std::size_t leadIn = 0; leadIn < 6; ++leadIn) {
      const bool inRuns = leadIn >= 3;  // the fill one Send a byte, then in runs of SendBlock
      TcpPair sp;  // TCP takes part of a write when its buffer is nearly full
      ASSERT_GE(sp.door, 0);
      SerialDriver d({Fd(sp.door, c.options)});
      ASSERT_EQ(d.Init(0), kSignature);
      SendAll(d, std::string(leadIn % 3, 'a'));
      // Until the kernel takes no more: the driver's own buffer is then full
      // too. (The stop check keeps Send from waiting for room meanwhile.)
      d.SetStopCheck([] { return true; });
      uint64_t last = ~0ull;
      while (d.Counters().bytesWritten != last) {
        last = d.Counters().bytesWritten;
        if (inRuns) {
          const std::vector<uint8_t> fill(SerialDriver::kTransmitBuffer, c.fill);
          for (std::size_t at = 0; at < fill.size(); at += 255)
            d.SendBlock(0, fill.data() + at, std::min<std::size_t>(255, fill.size() - at));
        } else {
          for (std::size_t i = 0; i < SerialDriver::kTransmitBuffer; ++i) d.Send(0, c.fill);
        }
        d.Pump();
      }
      d.Purge(0);
      SendAll(d, "!");
      std::string got;
      std::thread reader([&] {
        for (;;) {
          std::string chunk = PeerReadSome(sp.peer);
          if (chunk.empty()) break;
          got += chunk;
          if (got.back() == '!') break;
        }
      });
      StatusUntil(d, kTxEmpty);
      reader.join();
      ASSERT_FALSE(got.empty());
      EXPECT_EQ(got.back(), '!');
      EXPECT_EQ((got.size() - leadIn % 3 - 1) % c.unitSize, 0u)
          << c.options << " lead-in " << leadIn % 3 << (inRuns ? ", runs" : "") << ": " << got.size() << " bytes";
    }
  }
}

// ---- A caller who stops reading ----------------------------------------------------------

TEST(SerialDriver, SendWaitsForACallerWhoStopsReadingOnlyUntilTheCarrierGoes) {
  SocketPair sp;
  SerialDriver d({Fd(sp.door)});
  ASSERT_EQ(d.Init(0), kSignature);
  std::thread hangUp([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    sp.ClosePeer();
  });
  // Far more than the kernel and the driver buffer between them.
  const std::size_t kTotal = 64u << 20;
  std::size_t sent = 0;
  while (sent < kTotal && (d.Status(0) & kCarrier)) {
    d.Send(0, 'x');
    ++sent;
  }
  hangUp.join();
  EXPECT_LT(sent, kTotal);
  EXPECT_FALSE(d.Status(0) & kCarrier);
}

// A caller whose side takes nothing at all, and never hangs up: once the
// output has stood still for the stall limit the line counts as lost, both
// for a send waiting for room and for a wait for the output to drain.
TEST(SerialDriver, OutputThatStandsStillForTheStallLimitLosesTheCarrier) {
  for (bool drain : {false, true}) {
    SocketPair sp;
    SerialDriver d({Fd(sp.door)});
    d.SetStallLimitMs(300);
    ASSERT_EQ(d.Init(0), kSignature);
    const auto start = std::chrono::steady_clock::now();
    std::size_t sent = 0;
    const std::size_t kTotal = drain ? 64u : (64u << 20);
    while (sent < kTotal && (d.Status(0) & kCarrier)) {
      d.Send(0, 'x');
      ++sent;
    }
    if (drain) {  // a few bytes, then wait as the door does before it hangs up
      while ((d.Status(0) & (kCarrier | kTxEmpty)) == kCarrier) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_FALSE(d.Status(0) & kCarrier) << "drain " << drain;
    EXPECT_LT(waited, std::chrono::seconds(20)) << "drain " << drain;
  }
}

TEST(SerialDriver, AStopRequestEndsAWaitingSend) {
  SocketPair sp;
  SerialDriver d({Fd(sp.door)});
  ASSERT_EQ(d.Init(0), kSignature);
  std::atomic<bool> stop{false};
  d.SetStopCheck([&] { return stop.load(); });
  std::thread asker([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    stop = true;
  });
  std::size_t sent = 0;
  while (sent < (64u << 20) && !stop) {
    d.Send(0, 'x');
    ++sent;
  }
  asker.join();
  EXPECT_LT(sent, 64u << 20);
  EXPECT_TRUE(d.Status(0) & kCarrier);  // the caller is still there
}

TEST(SerialDriver, SendingCostsNoSystemCallPerByte) {
  SocketPair sp;
  SerialDriver d({Fd(sp.door)});
  ASSERT_EQ(d.Init(0), kSignature);
  const std::size_t kBytes = 40960;
  std::thread reader([&] { PeerRead(sp.peer, kBytes); });
  uint64_t writesBefore = d.Counters().writeCalls;
  for (std::size_t i = 0; i < kBytes; ++i) {
    if (!(d.Status(0) & kCarrier)) break;  // as the door asks before every character
    d.Send(0, static_cast<uint8_t>('a' + i % 26));
  }
  StatusUntil(d, kTxEmpty);
  reader.join();
  EXPECT_EQ(d.Counters().bytesWritten, kBytes);
  EXPECT_LT(d.Counters().writeCalls - writesBefore, kBytes / 100);
}

// A wait for the output to leave keeps its window while the caller takes
// nothing, looking at the kernel's queue a few times a tick and never in a
// spin, and ends as soon as the caller has everything.
TEST(SerialDriver, WaitSentEndsWhenTheCallerHasEverythingAndLooksSeldomUntilThen) {
  SocketPair sp;
  SerialDriver d({Fd(sp.door)});
  ASSERT_EQ(d.Init(0), kSignature);
  SendAll(d, "unread");
  const uint64_t looks = d.Counters().queueLooks;
  auto start = std::chrono::steady_clock::now();
  d.WaitSent(0, 300);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
  EXPECT_LE(d.Counters().queueLooks - looks, 20u);
  EXPECT_FALSE(d.Status(0) & kTxEmpty);

  std::thread caller([&] { EXPECT_EQ(PeerRead(sp.peer, 6), "unread"); });
  start = std::chrono::steady_clock::now();
  d.WaitSent(0, 60000);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
  caller.join();
  EXPECT_TRUE(d.Status(0) & kTxEmpty);
}

// A door that asked for the transmit-empty bit and did not get it sleeps
// only a little before the next look at the kernel's queue, then longer and
// longer up to a tick; sending more starts the short looks again. A door
// that did not ask, or stopped asking a while ago (it gave up the wait),
// sleeps as long as it likes.
TEST(SerialDriver, AWaitForTheLastBytesWakesSoonThenLessOften) {
  SocketPair sp;
  SerialDriver d({Fd(sp.door)});
  ASSERT_EQ(d.Init(0), kSignature);
  SendNow(d, "unread");
  EXPECT_EQ(d.BeforeWait(), -1);
  EXPECT_FALSE(d.Status(0) & kTxEmpty);
  std::vector<int> sleeps;
  for (int i = 0; i < 12; ++i) sleeps.push_back(d.BeforeWait());
  EXPECT_EQ(sleeps.front(), 1);
  EXPECT_TRUE(std::is_sorted(sleeps.begin(), sleeps.end()));
  EXPECT_EQ(sleeps.back(), 55);
  SendNow(d, "!");
  EXPECT_FALSE(d.Status(0) & kTxEmpty);
  EXPECT_EQ(d.BeforeWait(), 1);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(d.BeforeWait(), -1);
  EXPECT_EQ(PeerRead(sp.peer, 7), "unread!");
}

TEST(SerialDriver, ALongTextGoesToTheKernelInWritesOfAFullBuffer) {
  // The console hands the driver a text in runs of up to 255 bytes; the
  // kernel gets them in writes of the whole transmit buffer, a few per
  // 64 kB, whatever the runs' sizes.
  SocketPair sp;
  SerialDriver d({Fd(sp.door)});
  ASSERT_EQ(d.Init(0), kSignature);
  const std::size_t kBytes = 1 << 20;
  std::thread reader([&] { PeerRead(sp.peer, kBytes); });
  const std::string run(255, 'r');
  const uint64_t writesBefore = d.Counters().writeCalls;
  for (std::size_t sent = 0; sent < kBytes;) {
    const std::size_t n = std::min(run.size(), kBytes - sent);
    ASSERT_EQ(d.SendBlock(0, reinterpret_cast<const uint8_t*>(run.data()), n), n);
    sent += n;
  }
  StatusUntil(d, kTxEmpty);
  reader.join();
  EXPECT_EQ(d.Counters().bytesWritten, kBytes);
  EXPECT_LE(d.Counters().writeCalls - writesBefore, kBytes / (10 << 10)) << "writes of 10 kB or more on average";
}

TEST(SerialDriver, ACodedLineCarriesALongTextInRunsAsItsBytesOneByOne) {
  // Runs of 255 door bytes, as the console hands them on, over more than
  // three transmit buffers, so that the buffer fills at every place of a
  // unit: the caller must get exactly what one Send a byte would give.
  std::string text;
  for (int i = 0; text.size() < 3 * SerialDriver::kTransmitBuffer + 1000; ++i) {
    text += "\x1b[1;3" + std::to_string(i % 8) + "m";
    for (int b = 0; b < 256; b += 1 + i % 5) text += static_cast<char>(b);
  }
  for (const char* options : {",telnet", ",utf8", ",telnet,utf8"}) {
    platform::SerialMapping m;
    std::string why;
    ASSERT_TRUE(platform::ParseSerialMapping(std::string("fd:3") + options, &m, &why)) << why;
    const platform::LineCodec codec(m.options);
    std::string expected;
    for (unsigned char b : text) {
      uint8_t unit[platform::LineCodec::kMaxEncoded];
      expected.append(reinterpret_cast<const char*>(unit), codec.Encode(b, unit));
    }
    SocketPair sp;
    SerialDriver d({Fd(sp.door, options)});
    ASSERT_EQ(d.Init(0), kSignature);
    std::string got;
    std::thread reader([&] { got = PeerRead(sp.peer, expected.size()); });
    for (std::size_t at = 0; at < text.size(); at += 255) {
      const std::size_t n = std::min<std::size_t>(255, text.size() - at);
      ASSERT_EQ(d.SendBlock(0, reinterpret_cast<const uint8_t*>(text.data() + at), n), n) << options;
    }
    StatusUntil(d, kTxEmpty);
    reader.join();
    EXPECT_EQ(got.size(), expected.size()) << options;
    EXPECT_TRUE(got == expected) << options << ": the bytes differ";
  }
}

// ---- The wait of a typing caller: one blocking receive -----------------------------------

using Wait = SerialDriver::ReceiveWaitResult;

// A line whose caller has typed one key, which the door has read.
struct TypingLine {
  SocketPair sp;
  SerialDriver d{{Fd(sp.door)}};
  TypingLine() {
    EXPECT_EQ(d.Init(0), kSignature);
    PeerWrite(sp.peer, "a");
    EXPECT_EQ(ReceiveN(d, 1), "a");
  }
};

timeval ReceiveTimeout(int fd) {
  timeval tv{};
  socklen_t len = sizeof tv;
  getsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, &len);
  return tv;
}

TEST(SerialDriverReceiveWait, TheNextKeyOfATypingCallerIsOneReceive) {
  TypingLine line;
  std::thread typist([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    PeerWrite(line.sp.peer, "b");
  });
  const uint64_t readsBefore = line.d.Counters().readCalls;
  EXPECT_EQ(line.d.ReceiveWait(-1), Wait::kReceived);
  typist.join();
  EXPECT_EQ(line.d.Counters().readCalls - readsBefore, 1u) << "the wait was the read";
  EXPECT_TRUE(line.d.Status(0) & kDataReady);
  EXPECT_EQ(ReceiveN(line.d, 1), "b");
}

// Where a poll must watch more than the caller's receive, the wait is not
// made: before the caller typed, for a wait shorter than the receive's
// window, and with output queued for a caller who does not read. A socket
// the BBS made non-blocking is waited on like any other (the wait is a
// poll, and the receive never blocks).
TEST(SerialDriverReceiveWait, IsNotMadeWhenThePollMustWatchMore) {
  {
    SocketPair sp;
    SerialDriver d({Fd(sp.door)});
    ASSERT_EQ(d.Init(0), kSignature);
    EXPECT_EQ(d.ReceiveWait(-1), Wait::kNotUsed) << "no key typed yet";
  }
  {
    TypingLine line;
    EXPECT_EQ(line.d.ReceiveWait(100), Wait::kNotUsed) << "a wait shorter than the window";
    // The kernel's buffer toward the caller filled up, so the door's next byte stays queued.
    const char fill[4096] = {};
    while (send(line.sp.door, fill, sizeof fill, MSG_DONTWAIT) > 0) {
    }
    const uint8_t more = 'x';
    ASSERT_EQ(line.d.SendBlock(0, &more, 1), 1u);
    line.d.BeforeWait();
    EXPECT_EQ(line.d.ReceiveWait(-1), Wait::kNotUsed) << "output queued for a caller who does not read";
  }
  {
    SocketPair sp;
    fcntl(sp.door, F_SETFL, fcntl(sp.door, F_GETFL) | O_NONBLOCK);
    SerialDriver d({Fd(sp.door)});
    ASSERT_EQ(d.Init(0), kSignature);
    PeerWrite(sp.peer, "a");
    ASSERT_EQ(ReceiveN(d, 1), "a");
    PeerWrite(sp.peer, "b");
    EXPECT_EQ(d.ReceiveWait(-1), Wait::kReceived) << "a non-blocking socket";
    EXPECT_EQ(ReceiveN(d, 1), "b");
  }
}

// A caller who pauses: the receive gives up after its window (well before
// any wait the door asked for), and the next wait is a poll again.
TEST(SerialDriverReceiveWait, APauseEndsTheReceiveAndTheNextWaitPolls) {
  TypingLine line;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(line.d.ReceiveWait(-1), Wait::kTimedOut);
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_GE(waited, std::chrono::milliseconds(400));
  EXPECT_LT(waited, kPatience);
  EXPECT_EQ(line.d.ReceiveWait(-1), Wait::kNotUsed);
  EXPECT_TRUE(line.d.Status(0) & kCarrier);
}

TEST(SerialDriverReceiveWait, AHangUpDuringTheReceiveIsNews) {
  TypingLine line;
  std::thread gone([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    line.sp.ClosePeer();
  });
  EXPECT_EQ(line.d.ReceiveWait(-1), Wait::kReceived);
  gone.join();
  EXPECT_FALSE(line.d.Status(0) & kCarrier);
}

void NoteSignal(int) {}

// A signal (the BBS's stop request) ends the receive at once, even when its
// handler asks for calls to be restarted.
TEST(SerialDriverReceiveWait, ASignalEndsTheReceive) {
  struct sigaction action {}, before{};
  action.sa_handler = NoteSignal;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  ASSERT_EQ(sigaction(SIGUSR2, &action, &before), 0);
  TypingLine line;
  const pthread_t waiter = pthread_self();
  std::thread stopper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    pthread_kill(waiter, SIGUSR2);
  });
  EXPECT_EQ(line.d.ReceiveWait(-1), Wait::kInterrupted);
  stopper.join();
  sigaction(SIGUSR2, &before, nullptr);
  EXPECT_TRUE(line.d.Status(0) & kCarrier);
}

// The socket is the BBS's: the wait changes none of its options, so a door
// that is killed in the middle of a call leaves it as the BBS set it. A
// receive timeout of the BBS's own stays as it is while the door waits
// and after; a socket without one never gets one.
TEST(SerialDriverReceiveWait, TheBbsSocketOptionsAreNeverChanged) {
  for (const timeval bbs : {timeval{7, 0}, timeval{0, 0}}) {
    SCOPED_TRACE(bbs.tv_sec);
    SocketPair sp;
    ASSERT_EQ(setsockopt(sp.door, SOL_SOCKET, SO_RCVTIMEO, &bbs, sizeof bbs), 0);
    {
      SerialDriver d({Fd(sp.door)});
      ASSERT_EQ(d.Init(0), kSignature);
      PeerWrite(sp.peer, "a");
      ASSERT_EQ(ReceiveN(d, 1), "a");
      PeerWrite(sp.peer, "b");
      EXPECT_EQ(d.ReceiveWait(-1), Wait::kReceived);
      EXPECT_EQ(d.ReceiveWait(-1), Wait::kTimedOut);  // a pause: the whole window waited
      const timeval during = ReceiveTimeout(sp.door);
      EXPECT_EQ(during.tv_sec, bbs.tv_sec);
      EXPECT_EQ(during.tv_usec, bbs.tv_usec);
      d.Deinit(0);
    }
    const timeval after = ReceiveTimeout(sp.door);
    EXPECT_EQ(after.tv_sec, bbs.tv_sec);
    EXPECT_EQ(after.tv_usec, bbs.tv_usec);
  }
}

// ---- Pseudo-terminal and standard input and output ------------------------------------

TEST(SerialDriver, RunsAPseudoTerminalRawAndLosesCarrierWhenItCloses) {
  for (bool asDevice : {false, true}) {
    Pty pty;
    ASSERT_GE(pty.slave, 0);
    SerialDriver d({asDevice ? pty.slaveName : Fd(pty.slave)});
    ASSERT_EQ(d.Init(0), kSignature) << (asDevice ? pty.slaveName : "fd");
    // Raw: no echo, no CR/LF translation, no signal characters, 8 bits.
    PeerWrite(pty.master, "a\r\n\x03\xFF");
    EXPECT_EQ(ReceiveN(d, 5), "a\r\n\x03\xFF");
    SendNow(d, "b\n\xE9");
    EXPECT_EQ(PeerRead(pty.master, 3), "b\n\xE9");
    d.Break(0, true);  // a real break on a terminal; must not disturb the line
    d.Break(0, false);
    EXPECT_TRUE(d.Status(0) & kCarrier);

    close(pty.master);
    pty.master = -1;
    EXPECT_TRUE(CarrierGoes(d));
  }
}

TEST(SerialDriver, StdioReadsStandardInputAndWritesStandardOutput) {
  // Over sockets (as inetd starts a program) and over pipes; the caller
  // closing the door's standard input is a lost carrier.
  for (bool pipes : {false, true}) {
    int inDoor, inPeer, outDoor, outPeer;
    SocketPair in, out;
    int inPipe[2], outPipe[2];
    if (pipes) {
      ASSERT_EQ(pipe(inPipe), 0);
      ASSERT_EQ(pipe(outPipe), 0);
      inDoor = inPipe[0], inPeer = inPipe[1], outDoor = outPipe[1], outPeer = outPipe[0];
    } else {
      inDoor = in.door, inPeer = in.peer, outDoor = out.door, outPeer = out.peer;
    }
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      dup2(inDoor, 0);
      dup2(outDoor, 1);
      close(inPeer);  // the caller's ends belong to the caller only
      close(outPeer);
      SerialDriver d({"stdio"});
      if (d.Init(0) != kSignature || !d.UsesStdio()) _exit(2);
      std::string got = ReceiveN(d, 3);
      SendAll(d, "<" + got + ">");
      if (!(StatusUntil(d, kTxEmpty) & kTxEmpty)) _exit(3);
      _exit(CarrierGoes(d) ? 0 : 4);
    }
    PeerWrite(inPeer, "abc");
    EXPECT_EQ(PeerRead(outPeer, 5), "<abc>") << (pipes ? "pipes" : "sockets");
    if (pipes) {
      close(inPipe[1]);
      close(inPipe[0]);
      close(outPipe[1]);
    } else {
      in.ClosePeer();
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << (pipes ? "pipes" : "sockets") << ": child status " << status;
    if (pipes) close(outPipe[0]);
  }
}

// ---- Telnet -----------------------------------------------------------------------------

const std::string kIac = "\xFF";
const char kWill = '\xFB', kWont = '\xFC', kDo = '\xFD', kDont = '\xFE';

TEST(SerialDriverTelnet, ConsumesCommandsAndFoldsLineEnds) {
  struct Case {
    const char* what;
    std::string line;  // what the caller's client sends
    std::string door;  // what the door reads
  };
  const Case cases[] = {
      {"IAC IAC is one 255", "a" + kIac + kIac + "b", "a\xFF" "b"},
      {"commands are consumed", "x" + kIac + "\xF1" + kIac + "\xF3" + "y", "xy"},  // NOP, BREAK
      {"CR NUL is CR", std::string("1\r\0" "2", 4), "1\r2"},
      {"CR LF is CR", "3\r\n4", "3\r4"},
      {"a bare CR and a bare LF stay", "\r5\n", "\r5\n"},
      {"NUL elsewhere stays", std::string("\0" "6", 2), std::string("\0" "6", 2)},
      {"a subnegotiation is consumed", "7" + kIac + "\xFA\x18\x01" + kIac + "\xF0" + "8", "78"},
  };
  for (const Case& c : cases) {
    SocketPair sp;
    SerialDriver d({Fd(sp.door, ",telnet")});
    ASSERT_EQ(d.Init(0), kSignature);
    // Byte by byte too: every sequence may arrive split.
    for (bool split : {false, true}) {
      if (split) {
        for (char ch : c.line) {
          PeerWrite(sp.peer, std::string(1, ch));
          d.Pump();
        }
      } else {
        PeerWrite(sp.peer, c.line);
      }
      EXPECT_EQ(ReceiveN(d, c.door.size()), c.door) << c.what << (split ? " (split)" : "");
      d.Pump();
      EXPECT_FALSE(d.Status(0) & kDataReady) << c.what;
    }
  }
}

TEST(SerialDriverTelnet, DoublesOutgoing255) {
  SocketPair sp;
  SerialDriver d({Fd(sp.door, ",telnet")});
  ASSERT_EQ(d.Init(0), kSignature);
  SendNow(d, "a\xFF" "b");
  EXPECT_EQ(PeerRead(sp.peer, 4), "a\xFF\xFF" "b");
}

TEST(SerialDriverTelnet, AnswersNegotiation) {
  struct Case {
    const char* what;
    std::string asked;
    std::string answer;
  };
  const Case cases[] = {
      {"DO ECHO: the door echoes", kIac + kDo + "\x01", kIac + kWill + "\x01"},
      {"DO SGA", kIac + kDo + "\x03", kIac + kWill + "\x03"},
      {"WILL SGA", kIac + kWill + "\x03", kIac + kDo + "\x03"},
      {"WILL BINARY", kIac + kWill + std::string(1, '\0'), kIac + kDo + std::string(1, '\0')},
      {"DO TERMINAL-TYPE refused", kIac + kDo + "\x18", kIac + kWont + "\x18"},
      {"WILL NAWS refused", kIac + kWill + "\x1F", kIac + kDont + "\x1F"},
      {"WILL ECHO refused: the client must not echo", kIac + kWill + "\x01", kIac + kDont + "\x01"},
  };
  for (const Case& c : cases) {
    SocketPair sp;
    SerialDriver d({Fd(sp.door, ",telnet")});
    ASSERT_EQ(d.Init(0), kSignature);
    PeerWrite(sp.peer, c.asked + "k");
    EXPECT_EQ(d.Receive(0), 'k') << c.what;
    d.Pump();  // hands the bytes to the kernel
    SendAll(d, "|");  // marks the end of whatever the answer was
    d.Pump();  // hands the bytes to the kernel
    EXPECT_EQ(PeerRead(sp.peer, c.answer.size() + 1), c.answer + "|") << c.what;
  }
}

// ---- UTF-8 ------------------------------------------------------------------------------

TEST(SerialDriverUtf8, TheWholeCodePageRoundTrips) {
  SocketPair sp;
  SerialDriver d({Fd(sp.door, ",utf8")});
  ASSERT_EQ(d.Init(0), kSignature);
  std::string table;
  for (int b = 1; b < 256; ++b) table += static_cast<char>(b);
  SendNow(d, table);
  // 127 single bytes, then the 128 glyphs of the code page's chart.
  std::string expected = table.substr(0, 127);
  for (char32_t u : cp437_table::kUpperHalf) expected += cp437_table::Utf8(u);
  const std::string line = PeerRead(sp.peer, expected.size());
  EXPECT_EQ(line.substr(0, 127), table.substr(0, 127));  // below 128 unchanged
  EXPECT_EQ(line, expected);
  // A few glyphs as a UTF-8 terminal knows them.
  EXPECT_NE(line.find("\xC3\x87"), std::string::npos);      // 0x80 C cedilla
  EXPECT_NE(line.find("\xE2\x96\x88"), std::string::npos);  // 0xDB full block
  EXPECT_NE(line.find("\xE2\x96\xA0"), std::string::npos);  // 0xFE black square
  EXPECT_EQ(line.substr(line.size() - 2), "\xC2\xA0");      // 0xFF no-break space
  EXPECT_EQ(line.find('\xFF'), std::string::npos);

  PeerWrite(sp.peer, line);
  EXPECT_EQ(ReceiveN(d, table.size()), table);
}

TEST(SerialDriverUtf8, WhatCp437CannotShowArrivesAsAQuestionMark) {
  struct Case {
    const char* what;
    std::string typed;
    std::string door;
  };
  const Case cases[] = {
      {"e acute", "\xC3\xA9", "\x82"},
      {"euro sign (not in CP437)", "\xE2\x82\xAC", "?"},
      {"emoji (four bytes)", "\xF0\x9F\x98\x80", "?"},
      {"lone continuation byte", "\x80" "a", "?a"},
      {"byte that never starts a sequence", "\xFF\xFE", "??"},
      {"sequence broken off by ASCII", "\xC3" "a", "?a"},
      {"sequence broken off by another lead", "\xE2\x96\xC3\xA9", "?\x82"},
      {"overlong slash", "\xC0\xAF", "?"},
      {"UTF-16 surrogate", "\xED\xA0\x80", "?"},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", "?"},
  };
  for (const Case& c : cases) {
    SocketPair sp;
    SerialDriver d({Fd(sp.door, ",utf8")});
    ASSERT_EQ(d.Init(0), kSignature);
    PeerWrite(sp.peer, c.typed + ".");
    EXPECT_EQ(ReceiveN(d, c.door.size() + 1), c.door + ".") << c.what;
  }
}

TEST(SerialDriverUtf8, TelnetAndUtf8Together) {
  SocketPair sp;
  SerialDriver d({Fd(sp.door, ",telnet,utf8")});
  ASSERT_EQ(d.Init(0), kSignature);
  PeerWrite(sp.peer, "\xC3" + kIac + "\xF1" + "\xA9\r\n");  // a NOP inside a character
  EXPECT_EQ(ReceiveN(d, 2), "\x82\r");
  SendNow(d, "\xFF\xDB");
  EXPECT_EQ(PeerRead(sp.peer, 5), "\xC2\xA0\xE2\x96\x88");
}

// ---- Hostile input ----------------------------------------------------------------------

// The caller's end writes in a thread, so neither side can block the other.
std::thread PeerFlood(int fd, std::string bytes) {
  return std::thread([fd, bytes = std::move(bytes)] { PeerWrite(fd, bytes); });
}

TEST(SerialDriverHostile, FloodsArriveAsBoundedBytes) {
  struct Case {
    const char* what;
    const char* options;
    std::string flood;
    std::string door;  // what the door reads of it
  };
  std::string nops;
  for (int i = 0; i < 300000; ++i) nops += kIac + "\xF1";
  const Case cases[] = {
      {"a megabyte without a line end", "", std::string(1 << 20, 'A') + "\r", std::string(1 << 20, 'A') + "\r"},
      {"NULs", ",telnet", std::string(100000, '\0') + "z", std::string(100000, '\0') + "z"},
      {"an IAC flood", ",telnet", nops + "z", "z"},
      {"invalid UTF-8", ",utf8", std::string(200000, '\xFF') + "z", std::string(200000, '?') + "z"},
  };
  for (const Case& c : cases) {
    SocketPair sp;
    SerialDriver d({Fd(sp.door, c.options)});
    ASSERT_EQ(d.Init(0), kSignature);
    std::thread flood = PeerFlood(sp.peer, c.flood);
    std::string got = ReceiveN(d, c.door.size());
    flood.join();
    EXPECT_TRUE(got == c.door) << c.what << ": got " << got.size() << " bytes";
  }
}

TEST(SerialDriverHostile, NegotiationFloodNeitherStallsOutputNorBreaksIt) {
  // The caller asks DO TERMINAL-TYPE over and over and reads nothing for a
  // while: the refusals queue only as far as there is room, each one whole,
  // and the door's own output still goes out intact after them.
  SocketPair sp;
  SerialDriver d({Fd(sp.door, ",telnet")});
  ASSERT_EQ(d.Init(0), kSignature);
  std::string asks;
  for (int i = 0; i < 200000; ++i) asks += kIac + kDo + "\x18";
  std::thread flood = PeerFlood(sp.peer, asks + "k");
  EXPECT_EQ(d.Receive(0), 'k');
  flood.join();
  std::string all;
  std::atomic<bool> done{false};
  std::thread reader([&] {
    for (;;) {
      std::string chunk = PeerRead(sp.peer, 1);
      if (chunk.empty()) break;
      all += chunk;
      if (all.size() >= 5 && all.compare(all.size() - 5, 5, "hello") == 0) break;
    }
    done = true;
  });
  // The queued refusals and the text move as the caller reads: keep the
  // driver moving them, as the door's polls do, until the caller has read.
  SendAll(d, "hello");
  while (!done) {
    d.Pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  reader.join();
  ASSERT_GE(all.size(), 5u);
  EXPECT_EQ(all.substr(all.size() - 5), "hello");
  std::string refusals = all.substr(0, all.size() - 5);
  ASSERT_EQ(refusals.size() % 3, 0u);
  for (std::size_t i = 0; i < refusals.size(); i += 3)
    ASSERT_EQ(refusals.substr(i, 3), kIac + kWont + "\x18") << "at " << i;
}

TEST(SerialDriverHostile, AnOverlongSubnegotiationOrCompressionRequestChangesNothingLater) {
  const std::string cases[] = {
      kIac + "\xFA\x18" + std::string(100000, 'q') + kIac + "\xF0",  // subnegotiation without end in sight
      kIac + "\xFA\x56" + kIac + "\xF0",                               // "start compressing" unasked for
  };
  for (const std::string& junk : cases) {
    SocketPair sp;
    SerialDriver d({Fd(sp.door, ",telnet")});
    ASSERT_EQ(d.Init(0), kSignature);
    std::thread flood = PeerFlood(sp.peer, junk + "plain text");
    std::string got;
    while (got.size() < 10 || got.compare(got.size() - 10, 10, "plain text") != 0) {
      if (!(StatusUntil(d, kDataReady) & kDataReady)) break;
      got += static_cast<char>(d.Receive(0));
      if (got.size() > junk.size() + 10) break;
    }
    flood.join();
    ASSERT_GE(got.size(), 10u);
    EXPECT_EQ(got.substr(got.size() - 10), "plain text");
  }
}

}  // namespace
