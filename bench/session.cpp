// Whole-call figures on the built programs (build/bin/rumour and
// build/bin/door-node beside this build's bench/ directory):
//
//   bench_session [all | echo | syscalls | seat | inactivity]
//
//   echo      a caller key to its echo on the caller's socket: 1,000 keys
//             typed into the rumour entry over telnet through door-node,
//             a letter and a Backspace in turn so the line stays short;
//             median and 99th percentile.
//   syscalls  `strace -c -f` over a whole saved-rumour call, with the bytes
//             the caller received per write the door made.
//   seat      the same key echo, and 2000 keys typed at once, with no seat,
//             a seat that watches every screen and a seat that never reads.
//   inactivity  a caller who types nothing, on the real clock: when the
//             warning comes and when the door lets go (about 4 minutes).
//
// "all" (the default) runs every one but inactivity. Figures only, never a
// verdict. The title screen, idle and the per-key figures against their
// floors are programs of their own (bench_title_node, bench_idle_wakeups,
// bench_key_echo, bench_key_syscalls).
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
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
#include <vector>

#include "bench_support.h"

namespace {

namespace fs = std::filesystem;
using bench::Caller;
using bench::Clock;
using bench::Connect;
using bench::DirectCall;
using bench::Ms;
using bench::MsLeft;
using bench::Node;
using bench::Percentile;
using bench::Reap;
using bench::TempDir;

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
  bench::CallOptions traced;
  traced.wrapper = {"strace", "-c", "-f", "-o", out};
  DirectCall call(traced);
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
  try {
    if (what == "echo" || what == "all") EchoLatency();
    if (what == "syscalls" || what == "all") Syscalls();
    if (what == "seat" || what == "all") SeatCost();
    if (what == "inactivity") Inactivity();
    if (what != "all" && what != "echo" && what != "syscalls" && what != "seat" && what != "inactivity") {
      std::fprintf(stderr, "usage: bench_session [all | echo | syscalls | seat | inactivity]\n");
      return 2;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_session: %s\n", e.what());
    return 1;
  }
  return 0;
}
