/*
 * Starts the benchmarked programs with a socket as the caller's line, plays the caller at the
 * other end and reads what a process has cost. SocketPair or TcpLine makes the two ends; Spawn
 * hands one to the child as descriptor 3, and a Caller reads the other through Pump, on which its
 * waiting methods are built. DirectCall, EntryCall and LineChild join these steps, while Node runs
 * door-node, which callers reach by port. The program's end must be closed here after the fork,
 * and a child is reaped only after its caller has hung up or it has been signalled. Failed set-up
 * throws, which Main turns into exit code 1.
 */
#include "bench_support.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <tuple>

#include "support/line_reads.h"

namespace bench {

namespace fs = std::filesystem;

int Main(const char* name, const std::function<void()>& body) {
  ::signal(SIGPIPE, SIG_IGN);
  try {
    body();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", name, e.what());
    return 1;
  }
  return 0;
}

// An argument that is given but is not a number yields 0 from atoi, not the fallback.
int IntArg(int argc, char** argv, int i, int fallback) { return argc > i ? std::atoi(argv[i]) : fallback; }

// Taken from the running executable's own link, so the result does not depend on the directory the
// benchmark is started in.
std::string BenchDir() { return fs::read_symlink("/proc/self/exe").parent_path().string(); }

// The sibling of BenchDir: a benchmark at /x/build/bench/foo gives /x/build/bin.
std::string BinDir() { return (fs::path(BenchDir()).parent_path() / "bin").string(); }

std::string TempDir(const std::string& tag) {
  std::string pattern = (fs::temp_directory_path() / ("bench-" + tag + "-XXXXXX")).string();
  // mkdtemp writes the chosen name over the six X's in place, so pattern must be a writable
  // string. Removing the directory is left to whoever asked for it.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp");
  return pattern;
}

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Never negative, so the result can be handed on as a wait. Part milliseconds are cut off: 0.9 ms
// left counts as 0, which the loops here take as time up.
int MsLeft(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

// Wall-clock time, unlike Clock, which is steady; the two have different zero points and must not
// be subtracted from each other.
double EpochSeconds() {
  return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// Picks the nearest rank without interpolating, for p from 0 to 1. Five values at p 0.5 give 0.5 *
// 4 + 0.5 = 2.5, index 2, the middle one; four give 2.0, index 2, the upper of the middle two. v
// is a copy, so sorting leaves the caller's order alone.
double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  std::size_t i = static_cast<std::size_t>(p * static_cast<double>(v.size() - 1) + 0.5);
  return v[std::min(i, v.size() - 1)];
}

std::string LoadAverage() {
  std::ifstream in("/proc/loadavg");
  std::string a, b, c;
  in >> a >> b >> c;
  return "load average " + a + " " + b + " " + c;
}

void TableLine(const std::string& what, const std::string& door, const std::string& floor, double ratio,
               const std::string& aim) {
  char r[32];
  // A ratio of 0 or less means there is none to show, and the cell gets a dash.
  if (ratio > 0) std::snprintf(r, sizeof r, "%.3g", ratio);
  else std::snprintf(r, sizeof r, "—");
  std::printf("| %s | %s | %s | %s | %s |\n", what.c_str(), door.c_str(), floor.c_str(), r, aim.c_str());
  // Into a pipe stdout is block buffered; the flush hands each row on at once.
  std::fflush(stdout);
}

std::string Format(const char* format, double value) {
  char buf[128];
  // format must hold exactly one conversion, for a double; a result over 127 characters is cut.
  std::snprintf(buf, sizeof buf, format, value);
  return buf;
}

// ---- the caller ----------------------------------------------------------------

bool Caller::Pump(int ms) {
  if (closed_) return false;
  char buf[65536];
  const ssize_t n = e2e::ReadArrived(fd_, ms, buf, sizeof buf);
  // A negative count is the line's end and 0 is only silence for ms. The end is remembered in
  // closed_, so later calls return false at once and closedAt_ keeps the first time.
  if (n < 0) {
    closed_ = true;
    closedAt_ = Clock::now();
    return false;
  }
  if (n == 0) return true;
  lastByte_ = Clock::now();
  // Must come before lineBytes_ grows: a count still at zero is what marks the first read.
  if (lineBytes_ == 0) firstByte_ = lastByte_;
  lineBytes_ += static_cast<std::size_t>(n);
  raw_.append(buf, static_cast<std::size_t>(n));
  // raw_ already holds this read, so rawSize is the offset just past its last byte.
  arrivals_.push_back({lastByte_, raw_.size()});
  if (telnet_) Parse(buf, static_cast<std::size_t>(n));
  else data_.append(buf, static_cast<std::size_t>(n));
  return true;
}

bool Caller::WaitFor(const std::string& text, std::size_t from, int ms) {
  auto deadline = Clock::now() + std::chrono::milliseconds(ms);
  // Searches everything from `from` again after each read, so text split over two reads is still
  // found. In telnet mode data_ lacks the option bytes, so they cannot break up a match.
  while (data_.find(text, from) == std::string::npos) {
    if (MsLeft(deadline) == 0 || !Pump(MsLeft(deadline))) return data_.find(text, from) != std::string::npos;
  }
  return true;
}

void Caller::WaitQuiet(int quietMs, int maxMs) {
  auto deadline = Clock::now() + std::chrono::milliseconds(maxMs);
  while (MsLeft(deadline) > 0) {
    // Pump returns true for silence too, so only an unchanged count tells that nothing came.
    // Counting line bytes rather than data_ lets telnet options count as traffic.
    std::size_t before = lineBytes_;
    if (!Pump(std::min(quietMs, MsLeft(deadline))) || lineBytes_ == before) return;
  }
}

bool Caller::WaitClosed(int ms) {
  auto deadline = Clock::now() + std::chrono::milliseconds(ms);
  while (!closed_ && MsLeft(deadline) > 0) Pump(MsLeft(deadline));
  return closed_;
}

void Caller::Send(const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    // send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a vanished other
    // end into an error return, and the rest is then dropped without a report.
    ssize_t n = ::send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

void Caller::Close() {
  if (fd_ >= 0) ::close(fd_);
  // Makes a second Close harmless: the End methods close the caller, and its destructor closes it
  // again.
  fd_ = -1;
}

// A state machine over single bytes: 0 is data, 1 follows an IAC, 2 awaits the option of a verb, 3
// is inside a subnegotiation and 4 follows an IAC there. State, verb and collected bytes are
// members, so a sequence cut by the end of one read goes on in the next.
void Caller::Parse(const char* bytes, std::size_t n) {
  constexpr unsigned char kTerminalType = 24, kWindowSize = 31;
  const unsigned char IAC = 255, SB = 250, SE = 240, WILL = 251, DONT = 254, WONT = 252, DO = 253;
  for (std::size_t i = 0; i < n; ++i) {
    unsigned char c = static_cast<unsigned char>(bytes[i]);
    switch (state_) {
      case 0:
        if (c == IAC) state_ = 1;
        else data_ += static_cast<char>(c);
        break;
      case 1:
        // A doubled IAC stands for one data byte of 255.
        if (c == IAC) {
          data_ += static_cast<char>(c);
          state_ = 0;
        } else if (c >= WILL && c <= DONT) {
          verb_ = c;
          state_ = 2;
        } else if (c == SB) {
          state_ = 3;
        } else {
          // Other commands carry no option byte, so the next byte is data again.
          state_ = 0;
        }
        break;
      case 2: {
        // A request for a mode already in effect is not answered again.
        // The caller does BINARY and SGA, and says its terminal type (a
        // BBS terminal, "ANSI") and its size as a BBS caller's terminal does, so the
        // line's terminal is known without the cursor question's wait.
        bool ours = c == 0 || c == 1 || c == 3;  // BINARY, ECHO, SGA
        bool weDo = c == 0 || c == 3 || c == kTerminalType;
        unsigned char reply = 0;
        // The first WILL ECHO finds serverWill_[1] false and is answered DO; a repeat gets no
        // answer, which keeps two ends from confirming each other for ever. An option outside
        // `ours` is refused with DONT each time.
        if (verb_ == WILL && !(ours && serverWill_[c])) reply = ours ? DO : DONT;
        if (verb_ == DO && !(weDo && weWill_[c])) reply = weDo ? WILL : WONT;
        if (verb_ == WILL && ours) serverWill_[c] = true;
        // Forgetting the agreement lets a later WILL be answered anew.
        if (verb_ == WONT) serverWill_[c] = false;
        if (verb_ == DO && weDo) weWill_[c] = true;
        if (verb_ == DO && c == kWindowSize) {
          // The size, at every question: 80 x 25.
          if (!weWill_[c]) reply = WILL;
          weWill_[c] = true;
          if (reply != 0) Send(std::string{static_cast<char>(IAC), static_cast<char>(reply), static_cast<char>(c)});
          // The answer has gone out ahead of the size, so the common send below must not repeat
          // it.
          reply = 0;
          // Width and height are two bytes each, high byte first: 0, 80 is 80 columns and 0, 25 is
          // 25 rows.
          Send(std::string{static_cast<char>(IAC), static_cast<char>(SB), static_cast<char>(c), 0, 80, 0, 25,
                           static_cast<char>(IAC), static_cast<char>(SE)});
        }
        if (verb_ == DONT) weWill_[c] = false;
        if (reply != 0) Send(std::string{static_cast<char>(IAC), static_cast<char>(reply), static_cast<char>(c)});
        state_ = 0;
        break;
      }
      case 3:
        if (c == IAC) state_ = 4;
        else sub_ += static_cast<char>(c);
        break;
      case 4:
        if (c != SE) {
          state_ = 3;
          break;
        }
        state_ = 0;
        if (sub_ == std::string{static_cast<char>(kTerminalType), 1})  // SEND
          Send(std::string{static_cast<char>(IAC), static_cast<char>(SB), static_cast<char>(kTerminalType), 0} +
               "ANSI" + std::string{static_cast<char>(IAC), static_cast<char>(SE)});
        // Cleared whether or not the request was known, so the next subnegotiation starts empty.
        sub_.clear();
        break;
    }
  }
}

// ---- programs ------------------------------------------------------------------

pid_t Spawn(const std::vector<std::string>& argv, const std::string& cwd,
            const std::vector<std::pair<std::string, std::string>>& env, int callerFd, const std::string& outFile) {
  pid_t pid = ::fork();
  // The parent leaves here with the child's pid, or -1 when fork failed; everything below runs in
  // the child.
  if (pid != 0) return pid;
  // The copy that dup2 makes is not close-on-exec, so descriptor 3 survives execvp even though the
  // original, opened with SOCK_CLOEXEC, does not.
  if (callerFd >= 0 && callerFd != 3) ::dup2(callerFd, 3);
  // Already on 3, dup2 would leave the close-on-exec flag set, so it is cleared by hand.
  if (callerFd == 3) ::fcntl(3, F_SETFD, 0);
  int null = ::open("/dev/null", O_RDWR);
  // Opened before the chdir, so a relative outFile is taken from the benchmark's directory, not
  // from cwd.
  int out = ::open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ::dup2(null, 0);
  ::dup2(out, 1);
  ::dup2(out, 2);
  // _exit, not exit or a throw: the child must not run the benchmark's exit handlers or write out
  // its copy of buffered output. 126 tells a bad directory from 127, a failed exec.
  if (!cwd.empty() && ::chdir(cwd.c_str()) != 0) _exit(126);
  for (const auto& [k, v] : env) ::setenv(k.c_str(), v.c_str(), 1);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  ::execvp(args[0], args.data());
  _exit(127);
}

int Reap(pid_t pid, rusage* usage) {
  int status = 0;
  rusage ignored{};
  if (::wait4(pid, &status, 0, usage ? usage : &ignored) < 0) return -1;
  // Exit code 3 gives 3, an end by SIGTERM (15) gives 143; -1 above means the wait itself failed.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

int FreePort() {
  int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  // The port stays 0, which makes the kernel pick an unused one at bind; getsockname then tells
  // which.
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
  int port = ntohs(a.sin_port);
  ::close(s);
  return port;
}

int Connect(int port, int ms) {
  auto deadline = Clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    // Each try takes a fresh socket, as one whose connect failed cannot be relied on for another.
    // Even with ms at 0 one try is made.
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

std::pair<int, int> TcpLine(bool noDelay) {
  int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  if (::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(listener, 1) != 0 ||
      ::getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len) != 0)
    throw std::runtime_error("listen");
  // One thread can do both ends: the kernel completes the connection into the listener's queue, so
  // Connect returns before accept4 is called.
  int caller = Connect(ntohs(a.sin_port));
  int server = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
  ::close(listener);
  if (server < 0) throw std::runtime_error("accept");
  int on = 1;
  if (noDelay) ::setsockopt(server, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  return {server, caller};
}

std::pair<int, int> SocketPair() {
  int sv[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) throw std::runtime_error("socketpair");
  return {sv[0], sv[1]};
}

// ---- door-node -----------------------------------------------------------------

Node::Node(const std::vector<std::string>& options) : root_(TempDir("node")) {
  fs::copy_file(BinDir() + "/rumour", root_ + "/rumour");
  port_ = FreePort();
  // Named on the command line: the callers go straight to the door, no name prompt.
  std::vector<std::string> argv{BinDir() + "/door-node", "--port", std::to_string(port_), "--tree",
                                root_ + "/bbs", "--door", root_ + "/rumour", "--name", "Bench Caller"};
  argv.insert(argv.end(), options.begin(), options.end());
  pid_ = Spawn(argv, "", {}, -1, root_ + "/door-node.out");
  // Up to 250 looks 20 ms apart, about 5 seconds; the output file is read afresh each time.
  for (int i = 0; i < 250; ++i) {  // listening once it says so
    std::ifstream in(root_ + "/door-node.out");
    std::stringstream s;
    s << in.rdbuf();
    if (s.str().find("listening") != std::string::npos) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  throw std::runtime_error("door-node did not start");
}

Node::~Node() {
  ::kill(pid_, SIGTERM);
  // Waits for the end first, so door-node is no longer using the tree when it is removed.
  Reap(pid_);
  fs::remove_all(root_);
}

std::string Node::SeatSocket(int node) const {
  return root_ + "/bbs/seats/SEAT" + std::to_string(node) + ".SOCK";
}

void Node::WaitEnded(int count) {
  // Gives up after about 10 seconds and returns just the same, so a return does not prove that
  // count was reached.
  for (int i = 0; i < 500; ++i) {
    std::ifstream in(root_ + "/door-node.out");
    std::string line;
    // Starts at 0 in each pass because the whole file is counted again.
    int ended = 0;
    while (std::getline(in, line)) ended += line.find(" ended, exit code ") != std::string::npos;
    if (ended >= count) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// ---- a door started directly ------------------------------------------------------

DirectCall::DirectCall(const CallOptions& options)
    : root(options.sharedRoot.empty() ? TempDir("call") : options.sharedRoot), ownTree(options.sharedRoot.empty()) {
  // Only the last part of the path, so a door given by full path also lands directly in root.
  const std::string name = fs::path(options.door).filename().string();
  std::string door = root + "/" + name;
  if (ownTree) {
    pid_t make = Spawn({BinDir() + "/ra-files", "make", root + "/bbs", "--baud", "38400", "--name", "Bench Caller"},
                       "", {}, -1);
    if (Reap(make) != 0) throw std::runtime_error("ra-files make failed");
    const std::string own = BenchDir() + "/" + options.door;
    // A full path is used as it is; a bare name is looked for beside the benchmarks first, then in
    // build/bin.
    fs::copy_file(options.door[0] == '/' ? options.door : fs::exists(own) ? own : BinDir() + "/" + options.door, door);
  }
  int doorEnd = -1;
  if (options.line == Line::kSocketPair) {
    std::tie(doorEnd, callerFd) = SocketPair();
  } else {
    std::tie(doorEnd, callerFd) = TcpLine(options.line == Line::kTcpNoDelay);
  }
  if (options.telnet) {
    // As a telnet BBS does before it starts the door (door-node's offer).
    const unsigned char offer[] = {255, 251, 1, 255, 251, 3, 255, 253, 3, 255, 251, 0, 255, 253, 0};
    // Sent before the fork, so the offer precedes anything the door writes.
    if (::send(doorEnd, offer, sizeof offer, MSG_NOSIGNAL) != static_cast<ssize_t>(sizeof offer))
      throw std::runtime_error("telnet offer");
  }
  std::vector<std::string> argv = options.wrapper;
  argv.push_back(door);
  std::vector<std::pair<std::string, std::string>> env{
      {"RA", root + "/bbs/ra"}, {"DOOR_COM1", options.telnet ? "fd:3,telnet" : "fd:3"}, {"DOOR_LOCAL", "none"}};
  // Added last, and Spawn sets the variables in order with overwriting, so options.env can replace
  // a default such as DOOR_LOCAL.
  env.insert(env.end(), options.env.begin(), options.env.end());
  started = Clock::now();
  // The parent's copy of doorEnd is closed right after; while it stayed open, the caller would not
  // see the line close when the door ends.
  pid = Spawn(argv, root + "/bbs/node" + std::to_string(options.node), env, doorEnd);
  ::close(doorEnd);
}

DirectCall::~DirectCall() {
  // Neither waits for the door nor closes callerFd; the holder does both beforehand, as
  // EntryCall::End does. A shared tree is left in place.
  if (ownTree) fs::remove_all(root);
}

namespace {

CallOptions PlainLine(const std::vector<std::string>& wrapper) {
  CallOptions options;
  options.telnet = false;
  options.wrapper = wrapper;
  return options;
}

}  // namespace

EntryCall::EntryCall(const std::vector<std::string>& wrapper, int quietMs)
    : call(PlainLine(wrapper)), caller(call.callerFd, false) {
  // Fails when the text has not come within WaitFor's default 15 seconds, and also when the door
  // ends before showing it.
  if (!caller.WaitFor("Enter Rumour")) throw std::runtime_error("no rumour entry");
  caller.WaitQuiet(quietMs);
}

int EntryCall::End() {
  // The hang-up comes first because Reap blocks until the door has ended.
  caller.Close();
  return Reap(call.pid);
}

LineChild::LineChild(const std::vector<std::string>& argv, const std::vector<std::string>& wrapper)
    : LineChild(SocketPair(), argv, wrapper) {}

LineChild::LineChild(std::pair<int, int> line, const std::vector<std::string>& argv,
                     const std::vector<std::string>& wrapper)
    : caller(line.second, false) {
  // The wrapper goes in front, so it is the program executed and gets argv as its arguments.
  std::vector<std::string> command = wrapper;
  command.insert(command.end(), argv.begin(), argv.end());
  pid = Spawn(command, "", {}, line.first);
  ::close(line.first);
}

int LineChild::End() {
  caller.Close();
  return Reap(pid);
}

// ---- the floor of output --------------------------------------------------------

double KernelWriteFloor(const std::string& bytes, int rounds) {
  double best = 0;
  for (int round = 0; round < rounds; ++round) {
    auto [writer, reader] = SocketPair();
    std::thread caller([fd = reader] {
      // Static keeps 256 KB off the thread's stack; the rounds can share it because each reader is
      // joined before the next starts.
      static char buf[256 << 10];
      while (::read(fd, buf, sizeof buf) > 0) {
      }
    });
    auto start = Clock::now();
    for (std::size_t at = 0; at < bytes.size();) {
      ssize_t n = ::write(writer, bytes.data() + at, std::min<std::size_t>(4096, bytes.size() - at));
      if (n <= 0) break;
      at += static_cast<std::size_t>(n);
    }
    ::shutdown(writer, SHUT_WR);
    // The shutdown above gives the reader its end of stream, without which this join would not
    // return. Reading the clock after it makes the time cover the draining too, not just the
    // writes.
    caller.join();
    const double seconds = Ms(Clock::now() - start) / 1000.0;
    ::close(writer);
    ::close(reader);
    // These are rates, so the largest is the best round.
    best = std::max(best, static_cast<double>(bytes.size()) / seconds);
  }
  return best;
}

// ---- /proc -------------------------------------------------------------------------

long long CpuNs(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/schedstat");
  // Stays -1 when the file cannot be opened, as for a process already gone and reaped.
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
      // A blank value makes find_first_not_of return npos; the min turns that into an empty result
      // where substr would throw.
      return v.substr(std::min(v.size(), v.find_first_not_of(" \t")));
    }
  return "?";
}

long long ContextSwitches(pid_t pid) {
  // A field that is not found comes back as "?", which atoll reads as 0, so a vanished process
  // shows 0 switches rather than an error.
  return std::atoll(StatusField(pid, "voluntary_ctxt_switches").c_str()) +
         std::atoll(StatusField(pid, "nonvoluntary_ctxt_switches").c_str());
}

}  // namespace bench
