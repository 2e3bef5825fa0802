// Whole-call figures on the built programs (build/bin/rumour and
// build/bin/door-node beside this build's bench/ directory):
//
//   bench_session [all | echo | title | idle [SECONDS] | syscalls | seat | inactivity]
//
//   echo      a caller key to its echo on the caller's socket: 1,000 keys
//             typed into the rumour entry over telnet through door-node,
//             a letter and a Backspace in turn so the line stays short;
//             median and 99th percentile.
//   title     bytes on the line and the time from connect to the last byte
//             of the title screen (the door's start-up included) for ANSI,
//             AVATAR and plain callers, beside the same bytes written to
//             the socket by `cat` as the floor.
//   idle      CPU used by a door waiting for a key at the rumour entry
//             (default 60 s), and its peak resident memory.
//   syscalls  `strace -c -f` over a whole saved-rumour call, with the bytes
//             the caller received per write the door made.
//   seat      the same key echo, and 2000 keys typed at once, with no seat,
//             a seat that watches every screen and a seat that never reads.
//   inactivity  a caller who types nothing, on the real clock: when the
//             warning comes and when the door lets go (about 4 minutes).
//
// "all" (the default) runs every one but inactivity. Figures only, never a verdict.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::string BinDir() {
  return (fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "bin").string();
}

std::string TempDir(const std::string& tag) {
  std::string pattern = (fs::temp_directory_path() / ("bench-session-" + tag + "-XXXXXX")).string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp");
  return pattern;
}

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

int MsLeft(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

// The caller's end of a telnet line: answers the server's options (ECHO,
// SGA and BINARY accepted, the rest refused) and keeps the data bytes, with
// the arrival time of the last one.
class Caller {
 public:
  explicit Caller(int fd) : fd_(fd) {}
  ~Caller() { Close(); }
  Caller(const Caller&) = delete;
  Caller& operator=(const Caller&) = delete;

  // Reads what is there, waiting up to ms for it; false once the other end closed.
  bool Pump(int ms) {
    if (closed_) return false;
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, ms) <= 0) return true;
    char buf[8192];
    ssize_t n = ::read(fd_, buf, sizeof buf);
    if (n <= 0) {
      closed_ = true;
      return false;
    }
    lastByte_ = Clock::now();
    lineBytes_ += static_cast<std::size_t>(n);
    Parse(buf, static_cast<std::size_t>(n));
    return true;
  }
  bool WaitFor(const std::string& text, std::size_t from = 0, int ms = 15000) {
    auto deadline = Clock::now() + std::chrono::milliseconds(ms);
    while (data_.find(text, from) == std::string::npos) {
      if (MsLeft(deadline) == 0 || !Pump(MsLeft(deadline))) return data_.find(text, from) != std::string::npos;
    }
    return true;
  }
  void WaitQuiet(int quietMs = 300, int maxMs = 10000) {
    auto deadline = Clock::now() + std::chrono::milliseconds(maxMs);
    while (MsLeft(deadline) > 0) {
      std::size_t before = lineBytes_;
      if (!Pump(std::min(quietMs, MsLeft(deadline))) || lineBytes_ == before) return;
    }
  }
  bool WaitClosed(int ms = 20000) {
    auto deadline = Clock::now() + std::chrono::milliseconds(ms);
    while (!closed_ && MsLeft(deadline) > 0) Pump(MsLeft(deadline));
    return closed_;
  }
  void Send(const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
      ssize_t n = ::send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
      if (n <= 0) return;
      done += static_cast<std::size_t>(n);
    }
  }
  void Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  const std::string& Data() const { return data_; }
  std::size_t LineBytes() const { return lineBytes_; }
  Clock::time_point LastByte() const { return lastByte_; }

 private:
  void Parse(const char* bytes, std::size_t n) {
    const unsigned char IAC = 255, SB = 250, SE = 240, WILL = 251, WONT = 252, DO = 253, DONT = 254;
    for (std::size_t i = 0; i < n; ++i) {
      unsigned char c = static_cast<unsigned char>(bytes[i]);
      switch (state_) {
        case 0:
          if (c == IAC) state_ = 1;
          else data_ += static_cast<char>(c);
          break;
        case 1:
          if (c == IAC) { data_ += static_cast<char>(c); state_ = 0; }
          else if (c >= WILL && c <= DONT) { verb_ = c; state_ = 2; }
          else if (c == SB) state_ = 3;
          else state_ = 0;
          break;
        case 2: {
          // A request for a mode already in effect is not answered again.
          bool ours = c == 0 || c == 1 || c == 3;  // BINARY, ECHO, SGA
          unsigned char reply = 0;
          if (verb_ == WILL && !(ours && serverWill_[c])) reply = ours ? DO : DONT;
          if (verb_ == DO && !((c == 0 || c == 3) && weWill_[c])) reply = (c == 0 || c == 3) ? WILL : WONT;
          if (verb_ == WILL && ours) serverWill_[c] = true;
          if (verb_ == WONT) serverWill_[c] = false;
          if (verb_ == DO && (c == 0 || c == 3)) weWill_[c] = true;
          if (verb_ == DONT) weWill_[c] = false;
          if (reply != 0) {
            std::string r{static_cast<char>(IAC), static_cast<char>(reply), static_cast<char>(c)};
            Send(r);
          }
          state_ = 0;
          break;
        }
        case 3:
          if (c == IAC) state_ = 4;
          break;
        case 4:
          state_ = c == SE ? 0 : 3;
          break;
      }
    }
  }

  int fd_;
  std::string data_;
  std::size_t lineBytes_ = 0;
  bool closed_ = false;
  int state_ = 0;
  unsigned char verb_ = 0;
  bool serverWill_[256] = {};  // options the server does, as agreed
  bool weWill_[256] = {};      // options we do, as agreed
  Clock::time_point lastByte_{};
};

int FreePort() {
  int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
  int port = ntohs(a.sin_port);
  ::close(s);
  return port;
}

int Connect(int port, int ms = 5000) {
  auto deadline = Clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
      int on = 1;
      ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
      return s;
    }
    ::close(s);
    if (MsLeft(deadline) == 0) throw std::runtime_error("cannot connect to port " + std::to_string(port));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

pid_t Spawn(const std::vector<std::string>& argv, const std::string& cwd,
            const std::vector<std::pair<std::string, std::string>>& env, int callerFd,
            const std::string& outFile = "/dev/null") {
  pid_t pid = ::fork();
  if (pid != 0) return pid;
  if (callerFd >= 0 && callerFd != 3) ::dup2(callerFd, 3);
  if (callerFd == 3) ::fcntl(3, F_SETFD, 0);
  int null = ::open("/dev/null", O_RDWR);
  int out = ::open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ::dup2(null, 0);
  ::dup2(out, 1);
  ::dup2(out, 2);
  if (!cwd.empty() && ::chdir(cwd.c_str()) != 0) _exit(126);
  for (const auto& [k, v] : env) ::setenv(k.c_str(), v.c_str(), 1);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  ::execvp(args[0], args.data());
  _exit(127);
}

int Reap(pid_t pid, rusage* usage = nullptr) {
  int status = 0;
  rusage ignored{};
  if (::wait4(pid, &status, 0, usage ? usage : &ignored) < 0) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// door-node on a free port with its own tree and a copy of the door.
class Node {
 public:
  explicit Node(const std::vector<std::string>& options) : root_(TempDir("node")) {
    fs::copy_file(BinDir() + "/rumour", root_ + "/rumour");
    port_ = FreePort();
    // Named on the command line: the callers go straight to the door, no name prompt.
    std::vector<std::string> argv{BinDir() + "/door-node", "--port", std::to_string(port_), "--tree",
                                  root_ + "/bbs", "--door", root_ + "/rumour", "--name", "Bench Caller"};
    argv.insert(argv.end(), options.begin(), options.end());
    pid_ = Spawn(argv, "", {}, -1, root_ + "/door-node.out");
    for (int i = 0; i < 250; ++i) {  // listening once it says so
      std::ifstream in(root_ + "/door-node.out");
      std::stringstream s;
      s << in.rdbuf();
      if (s.str().find("listening") != std::string::npos) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    throw std::runtime_error("door-node did not start");
  }
  ~Node() {
    ::kill(pid_, SIGTERM);
    Reap(pid_);
    fs::remove_all(root_);
  }
  int Port() const { return port_; }
  // The sysop's seat of a node's door.
  std::string SeatSocket(int node) const { return root_ + "/bbs/seats/SEAT" + std::to_string(node) + ".SOCK"; }
  // Waits until door-node has reported `count` ended calls.
  void WaitEnded(int count) {
    for (int i = 0; i < 500; ++i) {
      std::ifstream in(root_ + "/door-node.out");
      std::string line;
      int ended = 0;
      while (std::getline(in, line)) ended += line.find(" ended, exit code ") != std::string::npos;
      if (ended >= count) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }

 private:
  std::string root_;
  int port_ = 0;
  pid_t pid_ = -1;
};

double Percentile(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  std::size_t i = static_cast<std::size_t>(p * static_cast<double>(v.size() - 1) + 0.5);
  return v[std::min(i, v.size() - 1)];
}

// ---- key echo ------------------------------------------------------------

void EchoLatency() {
  Node node({});
  Caller caller(Connect(node.Port()));
  if (!caller.WaitFor("Enter Rumour")) throw std::runtime_error("no rumour entry");
  caller.WaitQuiet();
  std::vector<double> letters, backspaces;
  for (int i = 0; i < 1000; ++i) {
    bool letter = i % 2 == 0;
    std::size_t from = caller.Data().size();
    std::string echo = letter ? "x" : "\b \b";
    auto sent = Clock::now();
    caller.Send(letter ? "x" : "\b");
    if (!caller.WaitFor(echo, from, 5000)) throw std::runtime_error("no echo for key " + std::to_string(i));
    (letter ? letters : backspaces).push_back(Ms(caller.LastByte() - sent));
  }
  std::vector<double> all = letters;
  all.insert(all.end(), backspaces.begin(), backspaces.end());
  std::printf("key echo over telnet (door-node, loopback), 1000 keys:\n");
  std::printf("  all keys:   median %.3f ms, 99th percentile %.3f ms, max %.3f ms\n", Percentile(all, 0.5),
              Percentile(all, 0.99), Percentile(all, 1.0));
  std::printf("  letters:    median %.3f ms, 99th percentile %.3f ms\n", Percentile(letters, 0.5),
              Percentile(letters, 0.99));
  std::printf("  backspaces: median %.3f ms, 99th percentile %.3f ms (echo \"\\b \\b\")\n",
              Percentile(backspaces, 0.5), Percentile(backspaces, 0.99));
}

// ---- the cost of a seat ----------------------------------------------------

enum class SeatKind { kNone, kWatching, kStalled };

// A door-sysop --watch of its own: connects to the seat socket and, unless
// stalled, reads every screen the door sends, on a thread of its own.
class BenchSeat {
 public:
  BenchSeat(const std::string& path, SeatKind kind) {
    if (kind == SeatKind::kNone) return;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.data(), std::min(path.size(), sizeof addr.sun_path - 1));
    fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (kind == SeatKind::kStalled) {
      int small = 4096;  // it fills at once and stays full
      ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    }
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) throw std::runtime_error("no seat at " + path);
    const char watch[3] = {'W', 0, 0};
    if (::send(fd_, watch, sizeof watch, MSG_NOSIGNAL) != 3) throw std::runtime_error("seat hello");
    if (kind == SeatKind::kWatching) {
      reader_ = std::thread([this] {
        char buf[65536];
        while (!stop_) {
          pollfd p{fd_, POLLIN, 0};
          if (::poll(&p, 1, 50) <= 0) continue;
          ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
          if (n <= 0) return;
          bytes_ += static_cast<std::size_t>(n);
        }
      });
    }
  }
  ~BenchSeat() {
    stop_ = true;
    if (reader_.joinable()) reader_.join();
    if (fd_ >= 0) ::close(fd_);
  }
  std::size_t Bytes() const { return bytes_; }

 private:
  int fd_ = -1;
  std::thread reader_;
  std::atomic<bool> stop_{false};
  std::atomic<std::size_t> bytes_{0};
};

// Echo latency and output throughput on the caller's line, with no seat, a
// seat that watches (reads every screen) and a seat that never reads.
void SeatCost() {
  std::printf("the caller's line with a seat on the door (door-node, telnet on loopback):\n");
  for (SeatKind kind : {SeatKind::kNone, SeatKind::kWatching, SeatKind::kStalled}) {
    Node node({});
    Caller caller(Connect(node.Port()));
    if (!caller.WaitFor("Enter Rumour")) throw std::runtime_error("no rumour entry");
    caller.WaitQuiet();
    BenchSeat seat(node.SeatSocket(1), kind);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the seat has its first screen
    std::vector<double> echoes;
    for (int i = 0; i < 1000; ++i) {
      bool letter = i % 2 == 0;
      std::size_t from = caller.Data().size();
      auto sent = Clock::now();
      caller.Send(letter ? "x" : "\b");
      if (!caller.WaitFor(letter ? "x" : "\b \b", from, 5000)) throw std::runtime_error("no echo");
      echoes.push_back(Ms(caller.LastByte() - sent));
    }
    // Throughput: 2000 keys in one write, a letter and a Backspace in turn;
    // the door echoes 4000 bytes, each key its own write and status poll.
    std::string burst;
    for (int i = 0; i < 1000; ++i) burst += "x\b";
    std::size_t from = caller.Data().size();
    auto sent = Clock::now();
    caller.Send(burst);
    auto deadline = Clock::now() + std::chrono::seconds(20);
    while (caller.Data().size() < from + 4000 && MsLeft(deadline) > 0) caller.Pump(MsLeft(deadline));
    const double burstMs = Ms(caller.LastByte() - sent);
    const std::size_t echoed = caller.Data().size() - from;
    const char* name = kind == SeatKind::kNone ? "no seat        " : kind == SeatKind::kWatching ? "a watching seat" : "a stalled seat ";
    std::printf("  %s: echo median %.3f ms, 99th percentile %.3f ms; 2000 keys at once: %zu bytes echoed in %.1f ms (%.0f kB/s)",
                name, Percentile(echoes, 0.5), Percentile(echoes, 0.99), echoed, burstMs,
                static_cast<double>(echoed) / burstMs);
    if (kind == SeatKind::kWatching) std::printf("; the seat read %zu bytes of screens", seat.Bytes());
    std::printf("\n");
  }
}

// A TCP connection on loopback: {the server's end, the caller's end}. The
// server's end keeps Nagle's algorithm as accept gives it unless noDelay.
std::pair<int, int> TcpLine(bool noDelay) {
  int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  if (::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(listener, 1) != 0 ||
      ::getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len) != 0)
    throw std::runtime_error("listen");
  int caller = Connect(ntohs(a.sin_port));
  int server = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
  ::close(listener);
  if (server < 0) throw std::runtime_error("accept");
  int on = 1;
  if (noDelay) ::setsockopt(server, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  return {server, caller};
}

enum class Line { kSocketPair, kTcp, kTcpNoDelay };

// A door started as a BBS starts it (headless, DOOR_COM1=fd:3,telnet) on a
// fresh tree; the benchmark holds the caller's end.
struct DirectCall {
  std::string root = TempDir("call");
  int callerFd = -1;
  pid_t pid = -1;
  Clock::time_point started;

  explicit DirectCall(const std::vector<std::string>& wrapper = {}, Line line = Line::kSocketPair) {
    pid_t make = Spawn({BinDir() + "/ra-files", "make", root + "/bbs", "--baud", "38400", "--name", "Bench Caller"},
                       "", {}, -1);
    if (Reap(make) != 0) throw std::runtime_error("ra-files make failed");
    fs::copy_file(BinDir() + "/rumour", root + "/rumour");
    int door = -1;
    if (line == Line::kSocketPair) {
      int sv[2];
      if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) throw std::runtime_error("socketpair");
      door = sv[0];
      callerFd = sv[1];
    } else {
      std::tie(door, callerFd) = TcpLine(line == Line::kTcpNoDelay);
      // As a telnet BBS does before it starts the door (door-node's offer).
      const unsigned char offer[] = {255, 251, 1, 255, 251, 3, 255, 253, 3, 255, 251, 0, 255, 253, 0};
      if (::send(door, offer, sizeof offer, MSG_NOSIGNAL) != static_cast<ssize_t>(sizeof offer))
        throw std::runtime_error("telnet offer");
    }
    std::vector<std::string> argv = wrapper;
    argv.push_back(root + "/rumour");
    started = Clock::now();
    pid = Spawn(argv, root + "/bbs/node1",
                {{"RA", root + "/bbs/ra"}, {"DOOR_COM1", "fd:3,telnet"}, {"DOOR_LOCAL", "none"}}, door);
    ::close(door);
  }
  ~DirectCall() { fs::remove_all(root); }
};

// ---- title screen ----------------------------------------------------------

struct TitleRun {
  std::size_t lineBytes = 0;
  std::size_t dataBytes = 0;
  double ms = 0;
  std::string raw;  // what came over the line, for the floor
};

// One call up to the title screen's last byte: connect, read until the
// entry prompt has come and the line has gone quiet.
TitleRun OneTitle(int port) {
  auto start = Clock::now();
  int fd = Connect(port);
  TitleRun run;
  {
    // The raw bytes too: a second reader would race, so keep them here.
    Caller caller(fd);
    if (!caller.WaitFor("Enter Rumour")) throw std::runtime_error("no title screen");
    caller.WaitQuiet(300);
    run.lineBytes = caller.LineBytes();
    run.dataBytes = caller.Data().size();
    run.ms = Ms(caller.LastByte() - start);
    run.raw = caller.Data();
  }
  return run;
}

// The floor: `cat` writing the same bytes to a connected socket.
double CatFloor(const std::string& bytes, std::size_t* got) {
  std::string dir = TempDir("cat");
  std::string file = dir + "/title";
  {
    std::ofstream out(file, std::ios::binary);
    out << bytes;
  }
  auto start = Clock::now();
  auto [server, caller] = TcpLine(false);
  pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(server, 1);
    ::execl("/bin/cat", "cat", file.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  ::close(server);
  std::size_t n = 0;
  Clock::time_point last = start;
  char buf[8192];
  for (;;) {
    ssize_t r = ::read(caller, buf, sizeof buf);
    if (r <= 0) break;
    n += static_cast<std::size_t>(r);
    last = Clock::now();
  }
  ::close(caller);
  Reap(pid);
  fs::remove_all(dir);
  *got = n;
  return Ms(last - start);
}

void TitleScreens() {
  const int kRounds = 10;
  std::printf("title screen over telnet (door-node, loopback), median of %d calls each:\n", kRounds);
  struct Mode {
    const char* name;
    std::vector<std::string> options;
  };
  for (const Mode& mode : {Mode{"ANSI", {}}, Mode{"AVATAR", {"--avatar"}}, Mode{"plain", {"--plain"}}}) {
    Node node(mode.options);
    std::vector<double> times, floors;
    TitleRun last;
    for (int i = 0; i < kRounds; ++i) {
      last = OneTitle(node.Port());
      times.push_back(last.ms);
      node.WaitEnded(i + 1);  // the caller hung up: the node is free again
    }
    std::size_t catBytes = 0;
    for (int i = 0; i < kRounds; ++i) floors.push_back(CatFloor(last.raw, &catBytes));
    std::printf("  %-6s %5zu bytes on the line (%zu data): connect to last byte %6.2f ms (min %.2f, max %.2f);"
                " cat of the same %zu bytes %5.2f ms (min %.2f)\n",
                mode.name, last.lineBytes, last.dataBytes, Percentile(times, 0.5), Percentile(times, 0.0),
                Percentile(times, 1.0), catBytes, Percentile(floors, 0.5), Percentile(floors, 0.0));
  }
  // The door alone on a TCP line (no door-node; the benchmark offers telnet
  // first as door-node does), the ANSI caller's title: once on the socket
  // as accept gives it, once with TCP_NODELAY set on it.
  for (bool noDelay : {false, true}) {
    std::vector<double> times;
    for (int i = 0; i < kRounds; ++i) {
      DirectCall call({}, noDelay ? Line::kTcpNoDelay : Line::kTcp);
      Caller caller(call.callerFd);
      if (!caller.WaitFor("Enter Rumour")) throw std::runtime_error("no title screen");
      caller.WaitQuiet(300);
      times.push_back(Ms(caller.LastByte() - call.started));
      caller.Close();
      Reap(call.pid);
    }
    std::printf("  door alone on TCP, ANSI, %s: start to last byte %6.2f ms (min %.2f, max %.2f)\n",
                noDelay ? "TCP_NODELAY on its socket" : "its socket as accepted  ", Percentile(times, 0.5),
                Percentile(times, 0.0), Percentile(times, 1.0));
  }
}

// ---- idle ------------------------------------------------------------------

// CPU nanoseconds a process has used (the scheduler's own count).
long long CpuNs(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/schedstat");
  long long ns = -1;
  in >> ns;
  return ns;
}

std::string StatusField(pid_t pid, const std::string& field) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(field + ":", 0) == 0) {
      std::string v = line.substr(field.size() + 1);
      return v.substr(std::min(v.size(), v.find_first_not_of(" \t")));
    }
  return "?";
}

void Idle(int seconds) {
  DirectCall call;
  Caller caller(call.callerFd);
  if (!caller.WaitFor("Enter Rumour")) throw std::runtime_error("no rumour entry");
  caller.WaitQuiet();
  long long before = CpuNs(call.pid);
  auto start = Clock::now();
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  long long after = CpuNs(call.pid);
  double waited = Ms(Clock::now() - start) / 1000.0;
  std::string hwm = StatusField(call.pid, "VmHWM");
  // What the wait costs in system calls: strace on the waiting door for a while.
  const int kTraceSeconds = 10;
  std::string traceDir = TempDir("idle-strace");
  pid_t tracer = Spawn({"strace", "-c", "-f", "-o", traceDir + "/idle.txt", "-p", std::to_string(call.pid)}, "", {},
                       -1);
  std::this_thread::sleep_for(std::chrono::seconds(kTraceSeconds));
  ::kill(tracer, SIGINT);
  Reap(tracer);
  std::string perSecond;
  {
    std::ifstream in(traceDir + "/idle.txt");
    for (std::string line; std::getline(in, line);) {
      std::istringstream f(line);
      std::vector<std::string> cols;
      for (std::string w; f >> w;) cols.push_back(w);
      if (cols.size() < 5 || cols[0].find('.') == std::string::npos) continue;
      char item[64];
      std::snprintf(item, sizeof item, "%s%s %.1f", perSecond.empty() ? "" : ", ", cols.back().c_str(),
                    std::atof(cols[3].c_str()) / kTraceSeconds);
      perSecond += item;
    }
  }
  fs::remove_all(traceDir);
  bool stillWaiting = caller.Pump(0) && caller.Data().find("inactivity") == std::string::npos;
  caller.Close();  // carrier gone: the door ends
  rusage usage{};
  int code = Reap(call.pid, &usage);
  double cpu = static_cast<double>(after - before) / 1e9;
  std::printf("door waiting for a key at the rumour entry (headless, telnet on a socket pair):\n");
  std::printf("  waited %.1f s, %s, CPU used meanwhile %.4f s = %.4f %% of one core\n", waited,
              stillWaiting ? "still at the prompt" : "the door did not stay at the prompt", cpu,
              100.0 * cpu / waited);
  std::printf("  peak RSS %s (VmHWM); whole call incl. start-up: user %.3f s, system %.3f s, maxrss %ld kB, exit code %d\n",
              hwm.c_str(), usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6,
              usage.ru_stime.tv_sec + usage.ru_stime.tv_usec / 1e6, usage.ru_maxrss, code);
  std::printf("  system calls per second while waiting (strace -c over %d s after the CPU window): %s\n",
              kTraceSeconds, perSecond.empty() ? "(strace gave nothing)" : perSecond.c_str());
}

// ---- inactivity, in real time -------------------------------------------------

// A caller who types nothing at the rumour entry: when the warning comes
// and when the door lets go of the line (the tests run this on the test
// host's clock; here it runs on the real one, about four minutes).
void Inactivity() {
  DirectCall call;
  Caller caller(call.callerFd);
  if (!caller.WaitFor("Enter Rumour")) throw std::runtime_error("no rumour entry");
  caller.WaitQuiet();
  auto start = Clock::now();
  std::size_t from = caller.Data().size();
  bool warned = caller.WaitFor("inactivity", from, 6 * 60 * 1000);
  double warning = Ms(Clock::now() - start) / 1000.0;
  bool closed = caller.WaitClosed(3 * 60 * 1000);
  double end = Ms(Clock::now() - start) / 1000.0;
  int code = Reap(call.pid);
  std::printf("caller idle at the rumour entry (real time):\n");
  std::printf("  warning %s after %.1f s, line %s after %.1f s, exit code %d\n", warned ? "seen" : "NOT seen", warning,
              closed ? "closed" : "NOT closed", end, code);
}

// ---- system calls ------------------------------------------------------------

void Syscalls() {
  std::string out = TempDir("strace") + "/strace.txt";
  DirectCall call({"strace", "-c", "-f", "-o", out});
  Caller caller(call.callerFd);
  bool saved = caller.WaitFor("Enter Rumour");
  caller.WaitQuiet();
  const std::string rumour = "A rumour typed key by key";
  for (char c : rumour) {  // one key at a time, as a caller types
    std::size_t from = caller.Data().size();
    caller.Send(std::string(1, c));
    saved = saved && caller.WaitFor(std::string(1, c), from);
  }
  caller.Send("\r");
  saved = saved && caller.WaitFor("Save Rumour");
  caller.WaitQuiet();
  caller.Send("\r");
  saved = saved && caller.WaitFor("Rumour Saved") && caller.WaitClosed();
  int code = Reap(call.pid);
  std::ifstream in(out);
  std::string line, table;
  long long writes = 0;
  long long total = 0;
  while (std::getline(in, line)) {
    table += "    " + line + "\n";
    std::istringstream f(line);
    std::vector<std::string> cols;
    for (std::string w; f >> w;) cols.push_back(w);
    if (cols.size() >= 5 && (cols.back() == "write" || cols.back() == "writev" || cols.back() == "sendto" ||
                             cols.back() == "sendmsg"))
      writes += std::atoll(cols[3].c_str());
    if (cols.size() >= 4 && cols.back() == "total") total = std::atoll(cols[3].c_str());
  }
  fs::remove_all(fs::path(out).parent_path());
  std::printf("system calls of a whole saved-rumour call (strace -c -f; %zu keys typed one at a time):\n",
              rumour.size() + 2);
  std::printf("  call %s, exit code %d; the caller received %zu bytes (%zu data)\n", saved ? "saved" : "NOT saved",
              code, caller.LineBytes(), caller.Data().size());
  std::printf("  %lld system calls in all, %lld write/writev/sendto/sendmsg: %.1f bytes received per write\n", total,
              writes, writes ? static_cast<double>(caller.LineBytes()) / static_cast<double>(writes) : 0.0);
  std::printf("%s", table.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  ::signal(SIGPIPE, SIG_IGN);
  std::string what = argc > 1 ? argv[1] : "all";
  int seconds = argc > 2 ? std::atoi(argv[2]) : 60;
  try {
    if (what == "echo" || what == "all") EchoLatency();
    if (what == "title" || what == "all") TitleScreens();
    if (what == "syscalls" || what == "all") Syscalls();
    if (what == "idle" || what == "all") Idle(seconds > 0 ? seconds : 60);
    if (what == "seat" || what == "all") SeatCost();
    if (what == "inactivity") Inactivity();
    if (what != "all" && what != "echo" && what != "title" && what != "idle" && what != "syscalls" &&
        what != "seat" && what != "inactivity") {
      std::fprintf(stderr, "usage: bench_session [all | echo | title | idle [SECONDS] | syscalls | seat | inactivity]\n");
      return 2;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_session: %s\n", e.what());
    return 1;
  }
  return 0;
}
