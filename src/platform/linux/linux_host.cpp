// The real host: POSIX files and clock, ncurses on the sysop's terminal (or
// headless with the local screen echoed to standard error), the serial
// driver over the transports DOOR_COM<n> names, and child programs run
// with fork and exec.
#include "platform/linux/linux_host.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <random>
#include <string>
#include <vector>

#include "platform/linux/inherited_descriptors.h"
#include "platform/linux/key_decoder.h"
#include "platform/linux/key_queue.h"
#include "platform/linux/local_clock.h"
#include "platform/linux/program_path.h"
#include "platform/posix/posix_file_system.h"
#include "platform/posix/interrupted_calls.h"
#include "platform/linux/screen_text.h"
#include "platform/linux/seat_server.h"
#include "platform/linux/serial_driver.h"
#include "platform/linux/sysop_terminal.h"
#include "platform/linux/test_minute_seam.h"
#include "platform/linux/wake_pipe.h"

namespace qova::rt {

namespace platform {
namespace {

using SteadyClock = std::chrono::steady_clock;
constexpr int kSliceMs = 55;              // about one tick of the PC clock
constexpr auto kEscWait = std::chrono::milliseconds(50);  // a lone ESC is the ESC key after this
constexpr auto kKeyCheckInterval = std::chrono::milliseconds(10);
constexpr auto kFullWaitInterval = std::chrono::seconds(1);  // a poll on everything at least this often

// Signals only set flags; the door acts on them at its next poll.
volatile sig_atomic_t g_stop = 0;
volatile sig_atomic_t g_break_check = 1;
volatile sig_atomic_t g_child_running = 0;

void OnStopSignal(int) {
  g_stop = 1;
  WakeWaits();
}
// The stop request as the host's calls ask for it (see interrupted_calls.h).
StopCheck StopRequestedCheck() {
  return [] { return g_stop != 0; };
}
// Ctrl-Break on the local console: ends the door (through its exit handler)
// while the break check is on, ignored while it is off or a child runs.
void OnInterrupt(int) {
  if (g_break_check && !g_child_running) {
    g_stop = 1;
    WakeWaits();
  }
}

void Handle(int sig, void (*fn)(int)) {
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sa_handler = fn;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;  // no SA_RESTART: a signal wakes the wait in poll()
  sigaction(sig, &sa, nullptr);
}

void InstallSignals() {
  OpenWakePipe();
  Handle(SIGHUP, OnStopSignal);
  Handle(SIGTERM, OnStopSignal);
  Handle(SIGINT, OnInterrupt);
  Handle(SIGPIPE, SIG_IGN);
}

std::optional<std::string> Env(const std::string& name) {
  const char* v = std::getenv(name.c_str());
  if (!v) return std::nullopt;
  return std::string(v);
}

// True when a COM port's transport is standard input and output: then they
// are the caller's, and the sysop has no terminal of his own.
bool CallerOnStdio() {
  for (int n = 1; n <= 8; ++n) {
    std::optional<std::string> v = Env("DOOR_COM" + std::to_string(n));
    if (v && v->substr(0, v->find(',')) == "stdio") return true;
  }
  return false;
}

// Writes s whole; a failure is dropped (standard error may be gone). A
// write a reader holds up (a full pipe) gives way to the stop request.
void WriteAll(int fd, const std::string& s) { (void)WriteFully(fd, s.data(), s.size(), StopRequestedCheck()); }

// Waits for the child to end. A stop request meanwhile is passed on to it
// once (SIGTERM), and the door goes on waiting: it never leaves a program
// of its own running on the caller's line.
void WaitForChild(pid_t pid) {
  bool passedOn = false;
  for (;;) {
    if (g_stop && !passedOn) {
      ::kill(pid, SIGTERM);
      passedOn = true;
    }
    int status;
    if (::waitpid(pid, &status, 0) >= 0 || errno != EINTR) return;
  }
}

// The child's argument vector: its path, then its arguments (none for the
// interactive shell), pointing into *args. Everything the child needs is
// made before fork: after it, the child only calls what is safe there.
std::vector<char*> ChildArgv(const std::string& path, const ChildCommand& command, std::vector<std::string>* args) {
  args->push_back(path);
  if (!command.interactiveShell) args->insert(args->end(), command.args.begin(), command.args.end());
  std::vector<char*> argv;
  for (std::string& a : *args) argv.push_back(a.data());
  argv.push_back(nullptr);
  return argv;
}

// The child's side of the fork: the signals as a new program finds them,
// its standard files on /dev/null when headless, then the program. When
// the exec fails, its errno goes back to the door through reportFd.
[[noreturn]] void ExecChild(const std::string& path, char* const* argv, bool headless, int reportFd) {
  struct sigaction dfl;
  std::memset(&dfl, 0, sizeof dfl);
  dfl.sa_handler = SIG_DFL;
  for (int sig : {SIGHUP, SIGTERM, SIGINT, SIGPIPE}) sigaction(sig, &dfl, nullptr);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  if (headless) {
    int null = ::open("/dev/null", O_RDWR);
    if (null >= 0) {
      ::dup2(null, 0);
      ::dup2(null, 1);
      ::dup2(null, 2);
      if (null > 2) ::close(null);
    }
  }
  // The caller's line (fd:N) stays open: only the door's own files close on exec.
  ::execv(path.c_str(), argv);
  int err = errno;
  ssize_t ignored = ::write(reportFd, &err, sizeof err);
  (void)ignored;
  ::_exit(127);
}

// The door's side of the fork: the exec's errno from the report pipe (0
// when the program started: the pipe closed on exec), then the wait for
// the child's end. The pipe's writing end is closed here (report[1] -1).
int AwaitStartAndEnd(pid_t pid, int report[2]) {
  int startErr = 0;
  ::close(report[1]);
  report[1] = -1;
  const ssize_t n =
      RetryInterrupted([&] { return ::read(report[0], &startErr, sizeof startErr); }, StopRequestedCheck());
  if (n != static_cast<ssize_t>(sizeof startErr)) startErr = 0;  // exec succeeded: the pipe closed
  WaitForChild(pid);
  return startErr;
}

bool IsExecutableFile(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// One object serves the line, the console, the clock, the process and the
// seat: a wait looks at the keyboard, the line and the seats together, and
// a present draws on the terminal and the seats. The files are a service
// of their own, the same as the fake host's.
class LinuxHost : public Host,
                  public LineDriver,
                  public LocalConsole,
                  public HostClock,
                  public HostProcess,
                  public SysopSeat {
 public:
  explicit LinuxHost(bool sysopTerminal) : files_(Env), minute_seam_(Env(TestMinuteSeam::kVariable)) {
    SetProgramName(program_invocation_short_name);  // until the door names itself
    InstallSignals();
    if (minute_seam_.On()) serial_.SetStallLimitMs(minute_seam_.MinuteMs());
    // A caller who stops reading must not keep a door that was told to stop.
    serial_.SetStopCheck(StopRequestedCheck());
    files_.Posix().SetStopCheck(StopRequestedCheck());
    std::optional<std::string> local = Env("DOOR_LOCAL");
    bool terminal = sysopTerminal && !(local && *local == "none") && ::isatty(0) && ::isatty(1) && !CallerOnStdio();
    if (terminal) term_ = SysopTerminal::Open();
    rng_.seed(static_cast<uint32_t>(::time(nullptr)));
  }

  ~LinuxHost() override { Finish(); }

  FileSystem& Files() override { return files_; }
  LineDriver& Line() override { return *this; }
  LocalConsole& Console() override { return *this; }
  HostClock& Clock() override { return *this; }
  HostProcess& Process() override { return *this; }
  SysopSeat& Seat() override { return *this; }

  [[noreturn]] void EndProgram(int exitCode) override {
    Finish();
    std::fflush(nullptr);
    ::_exit(exitCode);
  }

  // ---- Local screen ---------------------------------------------------------
  LocalScreen& Screen() override { return screen_; }
  void Present(bool force) override {
    if (term_) term_->Present(screen_, force);
    seat_.Present(screen_, force);
  }
  void EchoLocal(const uint8_t* bytes, std::size_t n) override {
    if (term_) return;  // the sysop sees the screen itself
    std::string lines = echo_.Feed(bytes, n);
    if (!lines.empty()) WriteAll(2, lines);
  }
  bool HasSysopTerminal() const override { return term_ != nullptr; }

  // ---- Local keyboard -------------------------------------------------------
  bool LocalKeyPressed() override {
    if (!term_ && !seat_.Listening()) return false;
    if (keys_.Empty()) {
      auto now = SteadyClock::now();
      // Between waits the door asks often; the terminal and the seats are
      // looked at only every few milliseconds (the waits look at them themselves).
      if (now - last_key_check_ >= kKeyCheckInterval) {
        last_key_check_ = now;
        if (term_) PollKeyboard(0);
        ServiceSeats();
      }
      FlushLoneEsc();
    }
    return !keys_.Empty();
  }

  uint8_t LocalReadKey() override {
    while (keys_.Empty()) {
      if (g_stop) return 27;  // the door is ending: give it a key that leads nowhere
      Present(true);
      // As long as it takes: a key, a seat or a stop (the wake pipe) ends it.
      Wait(WaitMs(-1), false);
    }
    return keys_.Pop();
  }

  void SetBreakCheck(bool on) override { g_break_check = on ? 1 : 0; }

  // ---- Clock and waiting ----------------------------------------------------
  uint32_t Ticks() override {
    uint64_t ms = minute_seam_.ClockMsOfDay(MsOfDay(NowLocal()));
    uint64_t ticks = ms * 1193180ull / 65536000ull;
    return static_cast<uint32_t>(ticks < kTicksPerDay ? ticks : kTicksPerDay - 1);
  }
  DosDate Date() override {
    Local now = NowLocal();
    DosDate d;
    d.year = static_cast<uint16_t>(now.tm.tm_year + 1900);
    d.month = static_cast<uint8_t>(now.tm.tm_mon + 1);
    d.day = static_cast<uint8_t>(now.tm.tm_mday);
    d.weekday = static_cast<uint8_t>(now.tm.tm_wday);
    return d;
  }
  int64_t UtcSeconds() override { return static_cast<int64_t>(::time(nullptr)); }
  DosTime Time() override {
    Local now = NowLocal();
    DosTime t;
    t.hour = static_cast<uint8_t>(now.tm.tm_hour);
    t.minute = static_cast<uint8_t>(now.tm.tm_min);
    t.second = static_cast<uint8_t>(Second(now.tm));
    t.hundredths = static_cast<uint8_t>(now.ms / 10);
    return t;
  }

  void Delay(unsigned ms) override {
    files_.Posix().EndLookWindow();  // other processes act meanwhile
    Present(true);
    serial_.Pump();  // what was queued for the caller moves on while the door waits
    struct timespec until;
    ::clock_gettime(CLOCK_MONOTONIC, &until);
    until.tv_sec += ms / 1000;
    until.tv_nsec += static_cast<long>(ms % 1000) * 1000000L;
    if (until.tv_nsec >= 1000000000L) {
      until.tv_nsec -= 1000000000L;
      ++until.tv_sec;
    }
    // Cut short by the stop request: the door's next poll acts on it.
    RetryInterruptedCode([&] { return ::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr); },
                         StopRequestedCheck());
  }

  void ReleaseTimeSlice(uint32_t ticks) override {
    Present(true);
    int timeout = keys_.Empty() ? WaitMs(SleepMs(ticks)) : 0;
    const int lineMs = serial_.BeforeWait();  // queued output goes out before the sleep
    if (lineMs >= 0 && lineMs < timeout) timeout = lineMs;
    Wait(timeout, true);
  }
  using HostClock::ReleaseTimeSlice;

  bool StopRequested() override { return g_stop != 0; }

  // ---- Serial driver --------------------------------------------------------
  uint16_t FossilInit(uint16_t port) override {
    uint16_t answer = serial_.Init(port);
    // The door says only that the driver refused, as the BBS expects; the
    // BBS's log gets the reason beside it.
    if (answer != kFossilSignature && !term_) WriteAll(2, programName_ + ": " + serial_.InitFailure(port) + "\n");
    return answer;
  }
  void FossilDeinit(uint16_t port) override { serial_.Deinit(port); }
  uint16_t FossilStatus(uint16_t port) override { return serial_.Status(port); }
  uint16_t FossilLineStatus(uint16_t port) override { return serial_.LineStatus(port); }
  void FossilSend(uint16_t port, uint8_t byte) override { serial_.Send(port, byte); }
  std::size_t FossilSendBlock(uint16_t port, const uint8_t* bytes, std::size_t n) override {
    return serial_.SendBlock(port, bytes, n);
  }
  uint8_t FossilReceive(uint16_t port) override { return serial_.Receive(port); }
  void FossilWaitSent(uint16_t port, unsigned ms) override {
    files_.Posix().EndLookWindow();  // other processes act meanwhile
    Present(true);
    serial_.WaitSent(port, ms);
  }
  void FossilPurgeOutput(uint16_t port) override { serial_.Purge(port); }
  void FossilBreak(uint16_t port, bool on) override { serial_.Break(port, on); }
  void FossilDtr(uint16_t port, bool raise) override { serial_.Dtr(port, raise); }
  DescriptorKind InheritedDescriptor(int fd) override { return InheritedDescriptorKind(fd); }
  void MapPortToDescriptor(uint16_t port, int fd, const std::string& options, const TerminalSaid& said) override {
    serial_.SetMapping(port, "fd:" + std::to_string(fd) + (options.empty() ? "" : "," + options), said);
  }
  void MapPortToStandardStreams(uint16_t port, const std::string& options, const TerminalSaid& said) override {
    serial_.SetMapping(port, "stdio" + (options.empty() ? "" : "," + options), said);
  }
  std::string DescribePort(uint16_t port, bool* usable) override { return serial_.Describe(port, usable); }
  CallerTerminal FossilFindTerminal(uint16_t port, CallerEmulation emulation) override {
    return serial_.FindTerminal(port, emulation);
  }

  // ---- Process --------------------------------------------------------------
  std::string ProgramPath() override {
    const std::string path = StartedProgramPath();
    if (path.empty()) return "";
    files_.Posix().KnowDirectoryOf(path);  // the door's own directory, looked up next
    return path;
  }
  std::optional<std::string> GetEnv(const std::string& name) override { return Env(name); }
  bool RunChild(const ChildCommand& command) override;

  void WriteStream(Stream stream, const std::string& text) override {
    WriteAll(stream == Stream::kOutput ? 1 : 2, text);
  }

  // ---- The sysop's seat -----------------------------------------------------
  bool OfferSeat(const std::string& hostPath) override {
    if (term_) return false;  // the sysop has the terminal itself
    seat_.SetProgramName(programName_);
    return seat_.Listen(hostPath);
  }
  void SetSeatFacts(const seat::Facts& facts) override { seat_.SetFacts(facts); }
  void CloseSeat(int exitCode) override {
    seat_.Present(screen_, true);  // the last screen, then the goodbye
    seat_.Close(exitCode);
  }

  // ---- Small things ---------------------------------------------------------
  void SpeakerOff() override {}
  void Beep() override {
    if (term_) term_->Beep();
  }
  void SeedRandom(uint32_t seed) override { rng_.seed(seed); }
  uint32_t Random(uint32_t below) override {
    if (below == 0) return 0;
    return static_cast<uint32_t>((static_cast<uint64_t>(rng_()) * below) >> 32);
  }

 private:
  // The sysop's terminal put back with the last screen, or a headless
  // host's last echoed line out: once, at the host's end.
  void Finish() {
    if (finished_) return;
    finished_ = true;
    if (term_) {
      term_->Close(screen_);
    } else {
      WriteAll(2, echo_.Finish());
    }
  }
  bool finished_ = false;

  struct Local {
    struct tm tm;
    unsigned ms;
  };
  Local NowLocal() const {
    struct timespec ts;
    ::clock_gettime(CLOCK_REALTIME, &ts);
    Local l;
    l.tm = local_clock_.At(ts.tv_sec);
    l.ms = static_cast<unsigned>(ts.tv_nsec / 1000000);
    return l;
  }
  static int Second(const struct tm& tm) { return tm.tm_sec > 59 ? 59 : tm.tm_sec; }  // a leap second
  static uint64_t MsOfDay(const Local& now) {
    return ((now.tm.tm_hour * 60ull + now.tm.tm_min) * 60ull + Second(now.tm)) * 1000ull + now.ms;
  }

  // How long a wait may sleep: limitMs (-1: no limit), or less while a lone
  // ESC waits to be told from a sequence.
  int WaitMs(int limitMs) const {
    if (!decoder_.Pending()) return limitMs;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(last_key_byte_ + kEscWait - SteadyClock::now());
    if (left.count() <= 0) return 0;
    const int escMs = static_cast<int>(left.count()) + 1;
    return limitMs < 0 || escMs < limitMs ? escMs : limitMs;
  }

  // Milliseconds until the tick count has moved on by ticks: a tick is
  // about 55 ms; more run to the very start of the tick the door waits for.
  int SleepMs(uint32_t ticks) const {
    if (ticks <= 1) return kSliceMs;
    const uint64_t ms = minute_seam_.ClockMsOfDay(MsOfDay(NowLocal()));
    const uint64_t target = ms * 1193180ull / 65536000ull + ticks;
    const uint64_t targetMs = (target * 65536000ull + 1193180ull - 1) / 1193180ull;
    return static_cast<int>(std::min<uint64_t>(minute_seam_.RealMs(targetMs - ms), INT_MAX));
  }

  // One wait in poll() on everything that can wake the door: the sysop's
  // keyboard, the caller's line (withLine), the seats, the wake pipe of
  // the signals. Afterwards only what the wait found ready is read, so a
  // wait that times out with nothing to do makes no other call.
  void Wait(int timeoutMs, bool withLine) {
    files_.Posix().EndLookWindow();  // other processes act meanwhile
    const bool keyboard = term_ && !keyboard_gone_;
    // While the caller types on a headless door with no seat connected, the
    // wait is on the caller's line alone (the line is all there is to
    // watch); a poll on everything still comes at least once a second, for
    // a seat that connects and the signals' wake pipe.
    if (withLine && !keyboard && seat_.SeatCount() == 0 && SteadyClock::now() - last_full_wait_ < kFullWaitInterval) {
      if (serial_.ReceiveWait(timeoutMs) != SerialDriver::ReceiveWaitResult::kNotUsed) {
        last_key_check_ = SteadyClock::now();
        return;
      }
    }
    std::vector<pollfd> fds;
    if (keyboard) fds.push_back(pollfd{0, POLLIN, 0});
    const int wake = WakeFd();
    if (wake >= 0) fds.push_back(pollfd{wake, POLLIN, 0});
    if (withLine) serial_.AddPollFds(fds);
    seat_.AddPollFds(fds);
    const int r = ::poll(fds.empty() ? nullptr : fds.data(), fds.size(), timeoutMs);
    if (withLine) serial_.AfterWait(fds, r == 0);
    if (r > 0) {
      std::size_t at = 0;
      if (keyboard && (fds[at++].revents & (POLLIN | POLLHUP | POLLERR))) ReadKeyboard();
      if (wake >= 0 && (fds[at++].revents & POLLIN)) DrainWakes();
      if (seat_.Listening()) {
        seat_.ServiceAfterWait(fds);
        TakeSeatKeys();
      }
    }
    FlushLoneEsc();
    last_key_check_ = last_full_wait_ = SteadyClock::now();  // the keyboard and the seats were just looked at
  }

  void PollKeyboard(int timeoutMs) {
    if (keyboard_gone_) return;
    pollfd p{0, POLLIN, 0};
    if (::poll(&p, 1, timeoutMs) > 0) ReadKeyboard();
  }

  void ReadKeyboard() {
    uint8_t buf[256];
    ssize_t n = ::read(0, buf, sizeof buf);
    if (n > 0) {
      std::vector<uint8_t> out;
      decoder_.Feed(buf, static_cast<std::size_t>(n), out);
      keys_.Append(out);
      last_key_byte_ = SteadyClock::now();
    } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
      keyboard_gone_ = true;  // the terminal went away: stop watching it
    }
  }

  // Takes new seats, reads their keys into the local keyboard's, moves their screens on.
  void ServiceSeats() {
    if (!seat_.Listening()) return;
    seat_.Service();
    TakeSeatKeys();
  }
  void TakeSeatKeys() {
    auto& typed = seat_.Keys();
    keys_.Append(typed);
    typed.clear();
  }

  void FlushLoneEsc() {
    if (decoder_.Pending() && SteadyClock::now() - last_key_byte_ >= kEscWait) {
      std::vector<uint8_t> out;
      decoder_.Flush(out);
      keys_.Append(out);
    }
  }

  std::string ResolveProgram(const std::string& name);

  LocalScreen screen_;
  std::unique_ptr<SysopTerminal> term_;
  EchoLines echo_;
  KeyDecoder decoder_;
  KeyQueue keys_;
  SteadyClock::time_point last_key_byte_{};
  SteadyClock::time_point last_key_check_{};
  SteadyClock::time_point last_full_wait_{};
  bool keyboard_gone_ = false;
  SerialDriver serial_;
  SeatServer seat_;
  PosixFileSystem files_;
  std::mt19937 rng_;
  // The wall clock's seconds in local time, the current minute kept: read
  // at every poll (Ticks), turned by the zone's rules once a minute.
  mutable LocalClock local_clock_;
  TestMinuteSeam minute_seam_;  // off in every real call (see its header)
};

// A name with a directory (DOS-style or host) is translated like any door
// path; a bare name is looked for in PATH, each entry's file found whatever
// its case. The current directory is not searched for a bare name.
std::string LinuxHost::ResolveProgram(const std::string& name) {
  if (name.empty()) return "";
  bool hasDir = name.find('/') != std::string::npos || name.find('\\') != std::string::npos ||
                (name.size() >= 2 && name[1] == ':');
  std::string host;
  if (hasDir) {
    if (files_.Posix().Translate(name, &host) != dos_error::kOk || !IsExecutableFile(host)) return "";
    return host;
  }
  std::string path = Env("PATH").value_or("/usr/local/bin:/usr/bin:/bin");
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find(':', start);
    if (end == std::string::npos) end = path.size();
    std::string dir = path.substr(start, end - start);
    start = end + 1;
    if (dir.empty() || dir[0] != '/') continue;
    if (files_.Posix().Translate(dir + "/" + name, &host) == dos_error::kOk && IsExecutableFile(host)) return host;
  }
  return "";
}

bool LinuxHost::RunChild(const ChildCommand& command) {
  std::string path = ResolveProgram(command.program);
  if (path.empty()) {
    WriteAll(2, programName_ + ": cannot run " + command.program + ": no such program (or not executable)\n");
    return false;
  }
  std::vector<std::string> args;
  std::vector<char*> argv = ChildArgv(path, command, &args);

  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) {
    WriteAll(2, programName_ + ": cannot run " + command.program + ": " + std::strerror(errno) + "\n");
    return false;
  }
  if (term_) {
    // What the door drew last (the shell key clears the screen first) is on
    // the sysop's terminal before the child takes it.
    term_->Present(screen_, true);
    term_->Suspend();
  }
  std::fflush(stdout);
  std::fflush(stderr);
  g_child_running = 1;
  pid_t pid = ::fork();
  if (pid == 0) ExecChild(path, argv.data(), !term_, report[1]);
  const int startErr = pid < 0 ? errno : AwaitStartAndEnd(pid, report);
  ::close(report[0]);
  if (report[1] >= 0) ::close(report[1]);
  g_child_running = 0;
  files_.Posix().EndLookWindow();  // the child may have changed any file
  if (term_) term_->Resume(screen_);
  if (startErr != 0) {
    WriteAll(2, programName_ + ": cannot run " + path + ": " + std::strerror(startErr) + "\n");
    return false;
  }
  return true;
}

}  // namespace

std::unique_ptr<Host> MakeLinuxHost(bool sysopTerminal) {
  NoteInheritedDescriptors();  // before the host opens anything of its own
  return std::make_unique<LinuxHost>(sysopTerminal);
}

}  // namespace platform

}  // namespace qova::rt
