/*
 * Starts built programs as child processes and drives them from a test at the caller's line and
 * the sysop's terminal. DoorCall ties the parts together: it makes a socket pair, hands one end to
 * a DoorProcess running in a DoorBbs's node directory, and reads the other through a ByteReader.
 * Incoming bytes pile up in the ByteReader or are drawn on the sysop's screen, and the waits
 * alternate between looking there and pumping more until a deadline. A call does not write its
 * node's files itself; FreshNodeFiles does, so it belongs before the call that is to read them.
 */
#include "support/e2e_door.h"
#include "support/avatar_format.h"
#include "support/line_reads.h"
#include "support/pc_colours.h"
#include "support/rumour_screens.h"

#include <arpa/inet.h>
#include <linux/sockios.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <pty.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <sstream>

#include "ra-files/bbstree.h"

using namespace qova::rt;

namespace e2e {

// The cast drops fractions, so 1.9 ms left gives 1 and 0.4 ms gives 0. The waits below treat 0 as
// time up.
int MsLeft(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

void WriteAll(int fd, const char* bytes, std::size_t n) {
  while (n > 0) {
    // MSG_NOSIGNAL turns a write to a closed line into an error return; a plain write to such a
    // socket would raise SIGPIPE and could end the whole test program.
    ssize_t w = ::send(fd, bytes, n, MSG_NOSIGNAL);
    // The sysop's pseudo-terminal is no socket, so send refuses it and write takes over for the
    // same bytes.
    if (w < 0 && errno == ENOTSOCK) w = ::write(fd, bytes, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return;
    // A short write is carried on from where it stopped: with 10 bytes to go and 4 taken, the next
    // turn sends 6 from offset 4.
    bytes += w;
    n -= static_cast<std::size_t>(w);
  }
}

std::string BinDir() { return DOOR_BIN_DIR; }

std::string FreshDir(const std::string& tag) {
  std::random_device rd;
  // Two random numbers in the name keep tests that run side by side with the same tag apart.
  auto p = std::filesystem::temp_directory_path() /
           ("door-e2e-" + tag + "-" + std::to_string(rd()) + std::to_string(rd()));
  std::filesystem::remove_all(p);
  std::filesystem::create_directories(p);
  return p.string();
}

// A file that cannot be opened reads as "". StartListening leans on this, since it may look before
// the child has created its output file.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string LeftSaveFiles(const std::string& doorDir) {
  std::string found;
  std::error_code ec;
  // A directory that cannot be opened gives an empty loop, so the answer is then "" just as when
  // nothing was left.
  for (const auto& entry : std::filesystem::directory_iterator(doorDir, ec)) {
    const std::string name = entry.path().filename().string();
    // The trailing dot in the prefix keeps RUMOUR.DAT itself out of the list.
    if (name.rfind("RUMOUR.DAT.", 0) == 0) found += name + " ";
  }
  return found;
}

std::map<std::string, std::string> DirectoryState(const std::string& dir) {
  namespace fs = std::filesystem;
  std::map<std::string, std::string> entries;
  std::error_code ec;
  // The iterator does not descend into linked directories by default, so a link is recorded as a
  // link and not as the tree behind it. An error ends the walk and the entries gathered so far are
  // returned.
  for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    const std::string path = it->path().string();
    struct stat st {};
    ::lstat(path.c_str(), &st);
    std::string facts = std::to_string(st.st_mode) + " " + std::to_string(st.st_uid) + " " +
                        std::to_string(st.st_ino) + " " + std::to_string(st.st_size) + " " +
                        std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec);
    if (S_ISLNK(st.st_mode)) facts += " -> " + fs::read_symlink(path, ec).string();
    // Contents are read for regular files only; opening a FIFO here, for one, could block the
    // test.
    if (S_ISREG(st.st_mode)) facts += " " + ReadFile(path);
    entries[path] = facts;
  }
  return entries;
}

// ---- ByteReader ----------------------------------------------------------

ByteReader::~ByteReader() { Close(); }

// Takes ownership of fd and closes the one held before. Offsets into the earlier Received() mean
// nothing afterwards, because the text starts again empty.
void ByteReader::Reset(int fd) {
  Close();
  fd_ = fd;
  received_.clear();
  closed_ = false;
}

// Setting fd_ to -1 makes a second Close, such as the destructor's, do nothing. closed_ stays as
// it was, since it records the other end's closing, and the received text can still be read.
void ByteReader::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

// False can come back from a call that did read something: if 200 bytes arrive and then the close,
// the 200 are appended first and only the next read reports the end.
bool ByteReader::Pump(int ms) {
  if (closed_ || fd_ < 0) return false;
  char buf[65536];
  // The first read waits up to ms, the ones after it take what else is there.
  for (int wait = ms;; wait = 0) {
    const ssize_t n = ReadArrived(fd_, wait, buf, sizeof buf);
    if (n == 0) return true;
    if (n < 0) {
      closed_ = true;
      return false;
    }
    received_.append(buf, static_cast<std::size_t>(n));
  }
}

bool ByteReader::WaitFor(const std::string& text, int ms, std::size_t from) {
  auto deadline = Clock::now() + std::chrono::milliseconds(ms);
  // The text is searched before closed_ and the deadline are looked at, so an answer that arrived
  // together with the close, or in the last pump, still counts. With ms at 0 only what was already
  // received is searched.
  while (received_.find(text, from) == std::string::npos) {
    if (closed_ || MsLeft(deadline) == 0) return false;
    Pump(MsLeft(deadline));
  }
  return true;
}

bool ByteReader::WaitClosed(int ms) {
  auto deadline = Clock::now() + std::chrono::milliseconds(ms);
  while (!closed_ && MsLeft(deadline) > 0) Pump(MsLeft(deadline));
  return closed_;
}

bool ByteReader::WaitTaken(int ms) {
  auto deadline = Clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    int unread = 0;
    if (::ioctl(fd_, SIOCOUTQ, &unread) != 0) return false;
    if (unread == 0) return true;
    if (closed_ || MsLeft(deadline) == 0) return false;
    // The other end emptying its queue does not wake a read on this side, so the queue is asked
    // again at least every 10 ms. Pumping meanwhile also keeps the other end from getting stuck on
    // output nobody reads.
    Pump(std::min(10, MsLeft(deadline)));
  }
}

void ByteReader::Send(const std::string& bytes) { WriteAll(fd_, bytes.data(), bytes.size()); }

// ---- Lines ---------------------------------------------------------------

SocketLine MakeSocketPair() {
  int sv[2];
  // Close-on-exec keeps both ends out of programs that other test threads start; a stray copy of
  // one end would hide its closing from the other. DoorProcess lifts the flag for the one end its
  // child needs.
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) throw std::runtime_error("socketpair");
  return {sv[0], sv[1]};
}

SocketLine MakeTcpLine() {
  int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  // The port in addr is 0, so the kernel picks a free one, and getsockname puts the chosen port
  // into addr for the connect below.
  if (::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listener, 1) != 0 ||
      ::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
    throw std::runtime_error("listen");
  int caller = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // The kernel completes the connection from the listen queue, so one thread can connect first and
  // accept afterwards without blocking itself.
  if (::connect(caller, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) throw std::runtime_error("connect");
  int door = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
  ::close(listener);
  if (door < 0) throw std::runtime_error("accept");
  return {door, caller};
}

// ---- DoorProcess ---------------------------------------------------------

DoorProcess::DoorProcess(const DoorOptions& o) {
  std::string program = o.program.empty() ? BinDir() + "/rumour" : o.program;
  std::vector<std::string> argv{program};
  argv.insert(argv.end(), o.args.begin(), o.args.end());
  // Everything the child needs is built before the fork: with other test
  // threads running, the child must not allocate (another thread may have
  // held the allocator's lock at the fork) before it execs.
  std::vector<std::pair<std::string, std::string>> settings{{"TERM", "xterm"}};
  settings.insert(settings.end(), o.env.begin(), o.env.end());
  std::vector<std::string> envStrings;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry(*e);
    const std::string name = entry.substr(0, entry.find('='));
    bool replaced = false;
    for (const auto& setting : settings) replaced = replaced || setting.first == name;
    // An inherited variable that is also set here is left out, so the child does not find the old
    // value first: an inherited TERM=screen is dropped and TERM=xterm added below.
    if (!replaced) envStrings.push_back(entry);
  }
  for (const auto& [name, value] : settings) envStrings.push_back(name + "=" + value);
  std::vector<char*> envp;
  // These pointers point into the strings of envStrings, so that vector must not grow or change
  // from here until the exec. The same holds for args and argv.
  for (std::string& e : envStrings) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<char*> args;
  for (std::string& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  const char* stdoutPath = o.stdoutFile.empty() ? nullptr : o.stdoutFile.c_str();
  const char* stderrPath = o.stderrFile.empty() ? nullptr : o.stderrFile.c_str();
  const char* cwd = o.cwd.empty() ? nullptr : o.cwd.c_str();
  if (o.sysopTerminal) {
    // The screen gets the same size as the pseudo-terminal, so what the door lays out for its
    // window lands in the same rows and columns here.
    sysop_screen_ = std::make_unique<vtjudge::TerminalScreen>(o.sysopRows, o.sysopCols);
    winsize ws{};
    ws.ws_row = static_cast<unsigned short>(o.sysopRows);
    ws.ws_col = static_cast<unsigned short>(o.sysopCols);
    // forkpty already puts the child's stdin, stdout and stderr on the terminal, which is why the
    // redirections below are for the headless case only.
    pid_ = ::forkpty(&pty_, nullptr, nullptr, &ws);
  } else {
    pid_ = ::fork();
  }
  if (pid_ < 0) throw std::runtime_error("fork");
  if (pid_ == 0) {
    // The line goes to fd 3 before any file is opened: an open could be given a free 3 itself, and
    // the dup2 would then replace it.
    if (o.callerFd >= 0) {
      // dup2 of 3 onto itself does nothing and would leave close-on-exec set, so the door would
      // lose its line at the exec. In the other branch the copy comes without the flag.
      if (o.callerFd == 3) {
        ::fcntl(3, F_SETFD, 0);
      } else {
        ::dup2(o.callerFd, 3);
      }
    }
    if (!o.sysopTerminal) {
      int null = ::open("/dev/null", O_RDWR);
      ::dup2(null, 0);
      int out = stdoutPath == nullptr ? null : ::open(stdoutPath, O_WRONLY | O_CREAT | O_TRUNC, 0644);
      ::dup2(out, 1);
      int err = stderrPath == nullptr ? null : ::open(stderrPath, O_WRONLY | O_CREAT | O_TRUNC, 0644);
      ::dup2(err, 2);
    }
    // Nothing else of the test process goes with the door: files other
    // threads had open at the fork would count as the door's own.
    ::close_range(4, ~0U, 0);
    // Exit code 126 tells a missing working directory from 127, a program that could not be
    // started.
    if (cwd != nullptr && ::chdir(cwd) != 0) _exit(126);
    ::signal(SIGPIPE, SIG_DFL);
    ::execve(args[0], args.data(), envp.data());
    // _exit skips the exit handlers and the buffered output copied from the test process, which
    // belong to the parent.
    _exit(127);
  }
}

DoorProcess::~DoorProcess() {
  // ended_ means the child has been reaped and its pid may already belong to another process, so
  // it must not be signalled any more. The waitpid after the kill leaves no zombie.
  if (!ended_ && pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, &status_, 0);
  }
  if (pty_ >= 0) ::close(pty_);
}

int DoorProcess::Wait(int ms) {
  auto deadline = Clock::now() + std::chrono::milliseconds(ms);
  while (!ended_) {
    // The child is asked before the deadline is checked, so Wait(0) is a plain poll. Once it has
    // ended, the stored status answers later calls too.
    pid_t r = ::waitpid(pid_, &status_, WNOHANG);
    if (r == pid_) {
      ended_ = true;
      break;
    }
    if (MsLeft(deadline) == 0) return -1;
    // Reading the terminal while waiting keeps the door from blocking on a full pseudo-terminal,
    // which would stop it from ever ending.
    if (pty_ >= 0) {
      PumpSysop(20);
    } else {
      ::usleep(10000);
    }
  }
  // Fetches what the door drew just before it ended.
  if (pty_ >= 0) PumpSysop(0);
  // A door ended by SIGKILL, signal 9, gives 128 + 9 = 137.
  return WIFEXITED(status_) ? WEXITSTATUS(status_) : 128 + WTERMSIG(status_);
}

bool DoorProcess::Running() {
  if (ended_) return false;
  // This reaps the child as well; its status is kept in status_, so a later Wait still returns the
  // exit code.
  if (::waitpid(pid_, &status_, WNOHANG) == pid_) ended_ = true;
  return !ended_;
}

void DoorProcess::Signal(int sig) {
  if (!ended_) ::kill(pid_, sig);
}

void DoorProcess::SysopTypes(const std::string& bytes) { WriteAll(pty_, bytes.data(), bytes.size()); }

void DoorProcess::ResizeSysop(int rows, int cols) {
  PumpSysop(0);  // what was drawn at the old size is read at the old size
  // Our screen changes before the terminal does, so the redraw that follows SIGWINCH meets the new
  // size.
  sysop_screen_->Resize(rows, cols);
  winsize ws{};
  ws.ws_row = static_cast<unsigned short>(rows);
  ws.ws_col = static_cast<unsigned short>(cols);
  ::ioctl(pty_, TIOCSWINSZ, &ws);  // the kernel sends the door SIGWINCH
}

bool DoorProcess::PumpSysop(int ms) {
  if (pty_ < 0) return false;
  char buf[65536];
  bool got = false;
  for (int wait = ms;; wait = 0) {
    const ssize_t n = ReadArrived(pty_, wait, buf, sizeof buf);
    // Nothing more to read and a closed terminal both end here; the result only tells whether
    // something was drawn.
    if (n <= 0) return got;
    got = true;
    sysop_screen_->FeedUtf8(std::string_view(buf, static_cast<std::size_t>(n)));
  }
}

bool DoorProcess::WaitSysopText(const std::string& text, int ms) {
  auto deadline = Clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    // Looks at rows 1 to 25 whatever size the terminal has, and the text must stand within one
    // row. WaitSysopWrapped finds text that runs over several.
    for (int row = 1; row <= 25; ++row)
      if (SysopRow(row).find(text) != std::string::npos) return true;
    if (MsLeft(deadline) == 0) return false;
    PumpSysop(std::min(50, MsLeft(deadline)));
  }
}

bool DoorProcess::WaitSysopRow(int row, const std::string& text, int ms) {
  auto deadline = Clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    if (SysopRow(row).find(text) != std::string::npos) return true;
    if (MsLeft(deadline) == 0) return false;
    PumpSysop(std::min(50, MsLeft(deadline)));
  }
}

bool DoorProcess::WaitSysopWrapped(int first, int last, const std::string& text, int ms) {
  auto deadline = Clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    std::string rows;
    // Nothing is put between the rows, so a word cut at the last column of one row matches
    // together with its rest on the next.
    for (int row = first; row <= last; ++row) rows += SysopRow(row);
    if (rows.find(text) != std::string::npos) return true;
    if (MsLeft(deadline) == 0) return false;
    PumpSysop(std::min(50, MsLeft(deadline)));
  }
}

bool DoorProcess::WaitSysopCursor(int row, int col, int ms) {
  auto deadline = Clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    if (sysop_screen_->CursorRow() == row && sysop_screen_->CursorCol() == col) return true;
    if (MsLeft(deadline) == 0) return false;
    PumpSysop(std::min(50, MsLeft(deadline)));
  }
}

int FreePort() {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  int port = -1;
  // Binding to port 0 makes the kernel choose. The port is free again once fd is closed, so
  // another program can take it before the caller does; -1 means no port was found.
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
    port = ntohs(addr.sin_port);
  ::close(fd);
  return port;
}

Listening StartListening(const std::function<DoorOptions(int port)>& options, int ms) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
  Listening l;
  while (!l.process && MsLeft(deadline) > 0) {
    l.port = FreePort();
    // The options are built anew for each try because they depend on the port.
    const DoorOptions o = options(l.port);
    auto process = std::make_unique<DoorProcess>(o);
    for (;;) {
      if (ReadFile(o.stdoutFile).find("listening on") != std::string::npos) {
        l.process = std::move(process);
        break;
      }
      // Ended without listening: the port was taken; another one is tried.
      if (process->Wait(20) >= 0 || MsLeft(deadline) == 0) break;
    }
  }
  return l;
}

std::pair<std::string, std::string> MinutesLasting(int ms) {
  return {"DOOR_TEST_SEAM_MINUTE_MS", std::to_string(ms)};
}

int RunProgram(const std::vector<std::string>& argv, const std::string& cwd) {
  pid_t pid = ::fork();
  if (pid == 0) {
    int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    if (!cwd.empty() && ::chdir(cwd.c_str()) != 0) _exit(126);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execv(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  // There is no deadline here, so a program that hangs hangs the test. One ended by a signal gives
  // -1, unlike DoorProcess::Wait, which gives 128 plus the signal.
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

ProgramRun RunTool(const std::string& tool, const std::vector<std::string>& args, const std::string& scratch,
                   int ms) {
  DoorOptions o;
  o.program = BinDir() + "/" + tool;
  o.args = args;
  o.stdoutFile = scratch + "/" + tool + ".out";
  o.stderrFile = scratch + "/" + tool + ".err";
  ProgramRun run;
  {
    // The inner block ends the process before its files are read. After a timeout the code is -1,
    // the program is killed, and out and err hold what it had written until then.
    DoorProcess process(o);
    run.code = process.Wait(ms);
  }
  run.out = ReadFile(o.stdoutFile);
  run.err = ReadFile(o.stderrFile);
  return run;
}

}  // namespace e2e

// ---- DoorBbs and DoorCall ------------------------------------------------

namespace e2e {

// The door's twin with the shared C library, built beside a static door.
constexpr const char* kSharedLibcDoor = "rumour-shared-libc";

// The header only declares this type, which keeps bbstree out of it. The constructor and
// destructor of DoorBbs must therefore stay in a place where it is complete, as unique_ptr needs
// that to delete it.
struct DoorBbsTree {
  bbstree::Tree tree;
  bbstree::TreeOptions options;
};

DoorBbs::DoorBbs(const std::string& tag, int nodes, uint16_t minutes)
    : root_(FreshDir(tag)), tree_(std::make_unique<DoorBbsTree>()), minutes_(minutes), nodes_(nodes) {
  tree_->options.nodes = nodes;
  tree_->options.multiNode = true;
  tree_->options.baud = 38400;
  tree_->options.minutes = minutes;
  tree_->tree = bbstree::MakeTree(root_ + "/bbs", tree_->options);
  std::filesystem::create_directories(DoorDir());
  // A hard link cannot cross file systems, so this throws when the build and the temporary
  // directory lie on different ones.
  std::filesystem::create_hard_link(BinDir() + "/rumour", DoorProgram());
  if (std::filesystem::exists(BinDir() + "/" + kSharedLibcDoor))
    std::filesystem::create_hard_link(BinDir() + "/" + kSharedLibcDoor, DoorDir() + kSharedLibcDoor);
}

std::string DoorBbs::ValgrindDoorProgram() const {
  const std::string twin = DoorDir() + kSharedLibcDoor;
  return std::filesystem::exists(twin) ? twin : DoorProgram();
}

DoorBbs::~DoorBbs() {
  // With an error code a failed removal does not throw out of the destructor.
  std::error_code ec;
  std::filesystem::remove_all(root_, ec);
}

const std::string& DoorBbs::Ra() const { return tree_->tree.raDir; }

// Nodes count from 1, so node 1 is index 0; at() throws for node 0 or one past the last.
std::string DoorBbs::NodeDir(int node) const { return tree_->tree.nodeDirs.at(static_cast<std::size_t>(node - 1)); }

std::string DoorBbs::FreshNodeFiles(int node) {
  // Works on a copy, so the node number set here does not stay in the tree's options for the next
  // call.
  bbstree::TreeOptions o = tree_->options;
  o.node = node;
  ExitInfoImage image = bbstree::MakeExitInfo(o);
  // "--:--" is no clock time to IsClockTime, so WrittenBackProblem reports a file the door never
  // rewrote. The bytes returned below serve as its "before".
  image.Set(exitinfo::timeOfCreation, PString("--:--"));
  const std::string path = NodeDir(node) + "EXITINFO.BBS";
  bbstree::WriteImage(path, image);
  bbstree::WriteText(NodeDir(node) + "DORINFO1.DEF", bbstree::MakeDorInfo(o));
  bbstree::WriteUserOnRecord(tree_->tree.userOnFile, node,
                             bbstree::MakeUserOn(o.name, o.handle, o.location, static_cast<uint8_t>(node)));
  return ReadFile(path);
}

DoorCall::DoorCall(const DoorBbs& bbs, int node, const DoorCallOptions& options)
    : stderr_(bbs.Root() + "/door" + std::to_string(node) + "-" + std::to_string(::getpid()) + "-" +
              std::to_string(reinterpret_cast<std::uintptr_t>(this)) + ".stderr") {
  SocketLine line = MakeSocketPair();
  // Both buffer sizes are set before the door starts, so they hold from its first byte.
  if (options.doorSendBuffer > 0)
    ::setsockopt(line.door, SOL_SOCKET, SO_SNDBUF, &options.doorSendBuffer, sizeof options.doorSendBuffer);
  if (options.callerReceiveBuffer > 0)
    ::setsockopt(line.caller, SOL_SOCKET, SO_RCVBUF, &options.callerReceiveBuffer,
                 sizeof options.callerReceiveBuffer);
  DoorOptions o;
  const std::string door = options.program.empty() ? bbs.DoorProgram() : options.program;
  if (options.wrapper.empty()) {
    o.program = door;
  } else {
    // With the wrapper {"/usr/bin/valgrind", "--leak-check=full"} valgrind becomes the program,
    // and its arguments are the option followed by the door's path.
    o.program = options.wrapper.front();
    o.args.assign(options.wrapper.begin() + 1, options.wrapper.end());
    o.args.push_back(door);
  }
  o.cwd = bbs.NodeDir(node);
  o.env = {{"DOOR_COM1", "fd:3" + options.lineOptions}, {"DOOR_LOCAL", "none"}, {"RA", bbs.Ra()}};
  o.env.insert(o.env.end(), options.env.begin(), options.env.end());
  o.callerFd = line.door;
  o.stderrFile = stderr_;
  // The test's own copy of the door's end is closed right after the start. While it stayed open,
  // the caller would not see the line close when the door ends.
  door_ = std::make_unique<DoorProcess>(o);
  ::close(line.door);
  caller_.Reset(line.caller);
}

int WaitExitReading(DoorProcess& door, ByteReader& caller, int ms) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    const int code = door.Wait(0);
    if (code >= 0) return code;
    if (MsLeft(deadline) == 0) return -1;
    // On a closed line Pump returns at once, so the loop sleeps instead of spinning. Bytes sent
    // just before the door ended may still be unread when the code comes back; a further Pump
    // fetches them.
    if (caller.Fd() >= 0 && !caller.Closed()) {
      caller.Pump(std::min(20, MsLeft(deadline)));
    } else {
      ::usleep(5000);
    }
  }
}

int DoorCall::WaitExit(int ms) { return WaitExitReading(*door_, caller_, ms); }

std::string DoorCall::Diagnostics() {
  std::string tail = caller_.Received();
  if (tail.size() > 300) tail = tail.substr(tail.size() - 300);
  // Wait(0) does not block, so this can be called on a door that hangs.
  const int code = door_->Wait(0);
  return std::string(code < 0 ? "[door still running]" : "[door ended with " + std::to_string(code) + "]") +
         (caller_.Closed() ? " [line closed by the door]" : "") + "\n[door's stderr] " + ReadFile(stderr_) +
         "\n[caller saw, last bytes] " + tail;
}

std::string PlayToTheSelector(DoorCall& call, const std::string& rumour) {
  ByteReader& caller = call.Caller();
  // The waits search everything received since the call began, so this fits a fresh call; in a
  // second round the old prompts would match at once.
  if (!caller.WaitFor(kRumourPromptAnsi)) return "no entry box\n" + call.Diagnostics();
  caller.Send(rumour + "\r");
  if (!caller.WaitFor("Save Rumour") || !caller.WaitFor(kRumourSelector)) return "no selector\n" + call.Diagnostics();
  return "";
}

std::string WrittenBackProblem(const std::string& before, const std::string& after) {
  if (after.size() != before.size())
    return "size " + std::to_string(after.size()) + " instead of " + std::to_string(before.size());
  const std::size_t t = exitinfo::timeOfCreation.offset;
  // The field takes six bytes, a length byte at t and five characters at t + 1 to t + 5, so the
  // comparison skips exactly those. Both texts need at least t + 6 bytes, or compare throws.
  if (after.compare(0, t, before, 0, t) != 0 || after.compare(t + 6, std::string::npos, before, t + 6) != 0)
    return "bytes other than the time of creation changed";
  const std::string time = after.substr(t + 1, 5);
  if (after[t] != 5 || !IsClockTime(time))
    return "time of creation \"" + time + "\" (not written back?)";
  return "";
}

bool IsClockTime(std::string_view text) {
  auto in = [&](std::size_t i, char low, char high) { return text[i] >= low && text[i] <= high; };
  // The length is tested first, so the indexing stays inside the text. "7:05" fails on length and
  // "30:00" on its first digit, while "29:59" passes.
  return text.size() == 5 && in(0, '0', '2') && in(1, '0', '9') && text[2] == ':' && in(3, '0', '5') &&
         in(4, '0', '9');
}

// For the calling process itself the count includes the descriptor that reads the directory.
int OpenDescriptors(pid_t pid) {
  std::error_code ec;
  std::filesystem::directory_iterator it("/proc/" + std::to_string(pid) + "/fd", ec);
  if (ec) return -1;
  int n = 0;
  for (; it != std::filesystem::directory_iterator(); it.increment(ec)) {
    if (ec) return -1;
    ++n;
  }
  return n;
}

long CpuTicks(pid_t pid) {
  const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
  // The program's name stands in parentheses and may hold spaces or a ")" of its own, so the
  // fields are counted from the last one. A process that is gone reads as "" and gives -1.
  const std::size_t close = stat.rfind(')');
  if (close == std::string::npos) return -1;
  // Skips the ")" and the space after it, so the first word read is the state.
  std::istringstream in(stat.substr(close + 2));
  std::string field;
  long utime = -1, stime = -1;
  // After the name: state is field 3; utime and stime are fields 14 and 15.
  for (int i = 3; i <= 15 && in >> field; ++i) {
    if (i == 14) utime = std::stol(field);
    if (i == 15) stime = std::stol(field);
  }
  // A line that stops before field 15 leaves a -1 in place and is reported as unreadable;
  // otherwise 12 user and 3 system ticks give 15.
  return utime < 0 || stime < 0 ? -1 : utime + stime;
}

}  // namespace e2e
