// What the benchmarks share: starting the built programs as a BBS starts
// them, the caller's end of a line, medians, and the one table line every
// benchmark ends with (what, door, floor, ratio, aim) for bench/run-all.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "support/syscall_trace.h"

namespace bench {

using Clock = std::chrono::steady_clock;

// A benchmark's main: SIGPIPE ignored (a line whose other end has gone is a
// failed send, not the benchmark's end), then body; what body throws is
// printed as "name: what" and makes the exit code 1.
int Main(const char* name, const std::function<void()>& body);
// The command line's argument i as a number; fallback when it is not given.
int IntArg(int argc, char** argv, int i, int fallback);

// build/bin (the door's programs) and build/bench (the benchmarks and floors).
std::string BinDir();
std::string BenchDir();
// A fresh directory under the system's temporary directory.
std::string TempDir(const std::string& tag);

double Ms(Clock::duration d);
int MsLeft(Clock::time_point deadline);
// Seconds since the epoch now, the clock strace -ttt stamps its lines with.
double EpochSeconds();

double Percentile(std::vector<double> v, double p);
inline double Median(std::vector<double> v) { return Percentile(std::move(v), 0.5); }
// "load average 1.23 4.56 7.89" from /proc/loadavg.
std::string LoadAverage();

// The line every benchmark prints once per figure, a row of bench/README.md.
void TableLine(const std::string& what, const std::string& door, const std::string& floor, double ratio,
               const std::string& aim);
std::string Format(const char* format, double value);

// The caller's end of a line: with telnet it answers the server's options
// (ECHO, SGA and BINARY accepted, its terminal type given as ANSI, the
// rest refused) and keeps the data
// bytes; plain, every byte is data. Keeps the arrival times of the first
// and the last byte.
class Caller {
 public:
  explicit Caller(int fd, bool telnet = true) : fd_(fd), telnet_(telnet) {}
  ~Caller() { Close(); }
  Caller(const Caller&) = delete;
  Caller& operator=(const Caller&) = delete;

  // Reads what is there, waiting up to ms for it; false once the other end closed.
  bool Pump(int ms);
  bool WaitFor(const std::string& text, std::size_t from = 0, int ms = 15000);
  // Reads until nothing came for quietMs (or maxMs passed).
  void WaitQuiet(int quietMs = 300, int maxMs = 10000);
  bool WaitClosed(int ms = 20000);
  void Send(const std::string& bytes);
  void Close();
  int Fd() const { return fd_; }
  const std::string& Data() const { return data_; }
  const std::string& Raw() const { return raw_; }  // every byte as it came
  std::size_t LineBytes() const { return lineBytes_; }
  Clock::time_point FirstByte() const { return firstByte_; }
  Clock::time_point LastByte() const { return lastByte_; }
  // Each read that brought bytes: when, and how many of Raw() had come by then.
  struct Arrival {
    Clock::time_point at;
    std::size_t rawSize;
  };
  const std::vector<Arrival>& Arrivals() const { return arrivals_; }
  Clock::time_point ClosedAt() const { return closedAt_; }

 private:
  void Parse(const char* bytes, std::size_t n);

  int fd_;
  bool telnet_;
  std::string data_;
  std::string raw_;
  std::string sub_;  // a subnegotiation's bytes so far
  std::size_t lineBytes_ = 0;
  bool closed_ = false;
  int state_ = 0;
  unsigned char verb_ = 0;
  bool serverWill_[256] = {};  // options the server does, as agreed
  bool weWill_[256] = {};      // options we do, as agreed
  Clock::time_point firstByte_{};
  Clock::time_point lastByte_{};
  std::vector<Arrival> arrivals_;
  Clock::time_point closedAt_{};
};

// Starts argv (looked up on PATH) in cwd with env added, the caller's line
// (when callerFd >= 0) on descriptor 3, standard input /dev/null and the
// output to outFile.
pid_t Spawn(const std::vector<std::string>& argv, const std::string& cwd,
            const std::vector<std::pair<std::string, std::string>>& env, int callerFd,
            const std::string& outFile = "/dev/null");
// Waits for the child: its exit code, or 128 + the signal that ended it.
int Reap(pid_t pid, rusage* usage = nullptr);

int FreePort();
// Connects to the loopback port (retrying for ms), TCP_NODELAY set.
int Connect(int port, int ms = 5000);
// A TCP connection on loopback: {the server's end, the caller's end}. The
// server's end keeps Nagle's algorithm as accept gives it unless noDelay.
std::pair<int, int> TcpLine(bool noDelay);
// A socket pair: {the program's end, the caller's end}.
std::pair<int, int> SocketPair();

// door-node on a free port with its own tree and a copy of the door.
class Node {
 public:
  explicit Node(const std::vector<std::string>& options);
  ~Node();
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;
  int Port() const { return port_; }
  // The sysop's seat of a node's door.
  std::string SeatSocket(int node) const;
  // Waits until door-node has reported `count` ended calls.
  void WaitEnded(int count);

 private:
  std::string root_;
  int port_ = 0;
  pid_t pid_ = -1;
};

enum class Line { kSocketPair, kTcp, kTcpNoDelay };

// How a call starts: the door (a program of build/bin or build/bench, or
// a full path),
// what runs it (strace, say), its line and extra environment.
struct CallOptions {
  std::string door = "rumour";
  std::vector<std::string> wrapper;
  Line line = Line::kSocketPair;
  bool telnet = true;  // DOOR_COM1=fd:3,telnet, else fd:3
  std::vector<std::pair<std::string, std::string>> env;
  // A tree of several nodes made beforehand (ra-files make --nodes) with the
  // door in it: the call runs on that node and leaves the tree alone.
  std::string sharedRoot;
  int node = 1;
};

// A door started as a BBS starts it (headless, DOOR_COM1 on descriptor 3)
// on a fresh tree made by ra-files, the door copied into its own directory;
// the benchmark holds the caller's end (a Caller closes it). started is taken just before the
// fork, after the tree is made.
struct DirectCall {
  std::string root;
  bool ownTree = true;
  int callerFd = -1;
  pid_t pid = -1;
  Clock::time_point started;

  explicit DirectCall(const CallOptions& options = {});
  ~DirectCall();
  DirectCall(const DirectCall&) = delete;
  DirectCall& operator=(const DirectCall&) = delete;
};

// The rumour door on a plain socket pair (DOOR_COM1=fd:3, no telnet), run
// under wrapper when one is given (strace, say), once its rumour entry has
// come and the line has then been quiet for quietMs.
struct EntryCall {
  explicit EntryCall(const std::vector<std::string>& wrapper = {}, int quietMs = 300);
  DirectCall call;
  Caller caller;
  // Hangs up and waits for the door's end (its exit code, as Reap).
  int End();
};

// A program (a floor, say) started on a plain socket pair with the line on
// its descriptor 3, under wrapper when one is given; argv[0] is a full path
// or looked up on PATH.
struct LineChild {
  explicit LineChild(const std::vector<std::string>& argv, const std::vector<std::string>& wrapper = {});
  pid_t pid = -1;
  Caller caller;
  // Hangs up and waits for the program's end (its exit code, as Reap).
  int End();

 private:
  LineChild(std::pair<int, int> line, const std::vector<std::string>& argv, const std::vector<std::string>& wrapper);
};

// The floor of output, in this process: bytes per second of writing bytes
// to a socket pair in 4 KB write()s while a thread reads the other end
// (256 KB reads), best of rounds.
double KernelWriteFloor(const std::string& bytes, int rounds = 3);

// Processor time (ns, the scheduler's count) and context switches
// (voluntary + involuntary) of a process so far.
long long CpuNs(pid_t pid);
long long ContextSwitches(pid_t pid);
// A field of /proc/PID/status ("VmHWM"), as written there.
std::string StatusField(pid_t pid, const std::string& field);

}  // namespace bench
