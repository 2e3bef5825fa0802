// End-to-end helpers: the built programs started as a BBS starts them, the
// caller's end of the line (a socket, or telnet over TCP), the sysop's
// terminal as a pseudo-terminal read by libvterm, and waits that give up
// after a deadline instead of hanging a test.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/vterm_screen.h"

struct telnet_t;

namespace e2e {

// build/bin of the build these tests belong to.
std::string BinDir();
// A fresh directory below the system's temporary directory.
std::string FreshDir(const std::string& tag);
std::string ReadFile(const std::string& path);
// The temporary files of rumour saves left in a door's directory (names
// beginning "RUMOUR.DAT."), as one text for a failure message; "" when none.
std::string LeftSaveFiles(const std::string& doorDir);
// Everything below dir as lstat sees it, by path: kind and mode, owner,
// inode, size, time written, a link's target and a regular file's bytes,
// so a write through a link, a changed mode or a tree made again shows.
std::map<std::string, std::string> DirectoryState(const std::string& dir);

using Clock = std::chrono::steady_clock;
// Milliseconds until deadline, 0 once it has passed.
int MsLeft(Clock::time_point deadline);
// Writes all n bytes to a socket or other descriptor (EINTR retried); stops
// at the first failure.
void WriteAll(int fd, const char* bytes, std::size_t n);

// Bytes arriving on a descriptor, read as they come.
class ByteReader {
 public:
  explicit ByteReader(int fd = -1) : fd_(fd) {}
  ~ByteReader();
  ByteReader(const ByteReader&) = delete;
  ByteReader& operator=(const ByteReader&) = delete;
  void Reset(int fd);
  int Fd() const { return fd_; }
  // Reads what is there, waiting up to ms for the first byte; false when the
  // other end has closed (everything before it is kept).
  bool Pump(int ms);
  // Reads until text has arrived since `from` (an offset into Received()).
  bool WaitFor(const std::string& text, int ms = 15000, std::size_t from = 0);
  // Reads until the other end closes.
  bool WaitClosed(int ms = 15000);
  // Reads until the other end has read every byte sent to it (on a socket
  // pair: none of ours left unread, SIOCOUTQ); false after ms.
  bool WaitTaken(int ms = 15000);
  void Send(const std::string& bytes);
  const std::string& Received() const { return received_; }
  bool Closed() const { return closed_; }
  void Close();

 private:
  int fd_;
  std::string received_;
  bool closed_ = false;
};

// A connected socket pair: one end for the door (inherited as fd 3), one for the test.
struct SocketLine {
  int door = -1;
  int caller = -1;
};
SocketLine MakeSocketPair();
// A TCP connection on 127.0.0.1 (listener, accept, connect).
SocketLine MakeTcpLine();

// The door (or another program) started as the BBS starts it.
struct DoorOptions {
  std::string program;                                   // default: BinDir() + "/rumour"
  std::vector<std::string> args;
  std::string cwd;                                       // the node directory
  std::vector<std::pair<std::string, std::string>> env;  // set in the child
  int callerFd = -1;                                     // becomes the child's fd 3
  bool sysopTerminal = false;                            // stdin/stdout/stderr on a pseudo-terminal
  int sysopRows = 25, sysopCols = 80;                    // its size at the start
  std::string stderrFile;                                // headless: stderr here (default /dev/null)
  std::string stdoutFile;                                // headless: stdout here (default /dev/null)
};

class DoorProcess {
 public:
  explicit DoorProcess(const DoorOptions& options);
  ~DoorProcess();  // a door still running is killed
  DoorProcess(const DoorProcess&) = delete;
  DoorProcess& operator=(const DoorProcess&) = delete;

  pid_t Pid() const { return pid_; }
  // The exit code (128 + signal when killed), or -1 when it has not ended within ms.
  int Wait(int ms = 20000);
  bool Running();
  void Signal(int sig);

  // The sysop's terminal (sysopTerminal only): keys typed at it, and its
  // screen as libvterm shows what the door drew there (UTF-8).
  void SysopTypes(const std::string& bytes);
  // The sysop resizes his terminal (the door is told as by a window resize).
  void ResizeSysop(int rows, int cols);
  // Reads what the door drew; returns whether anything arrived.
  bool PumpSysop(int ms = 50);
  bool WaitSysopText(const std::string& text, int ms = 15000);
  // Waits until a row shows text somewhere.
  bool WaitSysopRow(int row, const std::string& text, int ms = 15000);
  // Waits until rows first..last, read as one text (a message wrapped over
  // them), show text.
  bool WaitSysopWrapped(int first, int last, const std::string& text, int ms = 15000);
  // Waits until the sysop's cursor stands at row and col (from 1): where a
  // screen that ends by moving the cursor into its field is whole.
  bool WaitSysopCursor(int row, int col, int ms = 15000);
  vtjudge::TerminalScreen& SysopScreen() { return *sysop_screen_; }
  std::string SysopRow(int row) const { return sysop_screen_->RowText(row); }

 private:
  pid_t pid_ = -1;
  int status_ = -1;
  bool ended_ = false;
  int pty_ = -1;
  std::unique_ptr<vtjudge::TerminalScreen> sysop_screen_;
};

// Waits for the door's end, reading what it sends while the line is up (a
// caller who stops reading holds a door up); the exit code, or -1 after ms.
int WaitExitReading(DoorProcess& door, ByteReader& caller, int ms);

// A TCP port on 127.0.0.1 that was free a moment ago.
int FreePort();

// A program that listens on the TCP port it is told (door-node), started on
// a port free a moment ago and running once its standard output (which the
// options must name) says "listening on". Tests run side by side, so another
// test's program or connection may take the port first: the program then
// ends without saying so and is started again on another port. process is
// null when no start listened within ms.
struct Listening {
  std::unique_ptr<DoorProcess> process;
  int port = -1;
};
Listening StartListening(const std::function<DoorOptions(int port)>& options, int ms = 15000);

// The test seam that shortens every minute the door (and door-node's name
// prompt) counts to ms of real time, for the tests of a minute running out;
// see src/platform/linux/test_minute_seam.h. The variable and its value, for
// a program's environment.
std::pair<std::string, std::string> MinutesLasting(int ms);

// Runs a program to its end and returns its exit code (-1 on failure).
int RunProgram(const std::vector<std::string>& argv, const std::string& cwd = "");

// A program of BinDir() run to its end, its standard output and error kept
// in files below scratch: the exit code (-1 when it did not end within ms)
// and what it printed.
struct ProgramRun {
  int code = -1;
  std::string out, err;
};
ProgramRun RunTool(const std::string& tool, const std::vector<std::string>& args, const std::string& scratch,
                   int ms = 10000);

// How a telnet caller's terminal answers questions about itself. The
// default tells nothing and reports nothing.
struct CallerTerminalProfile {
  std::string type;            // the terminal type it tells when asked; "" refuses
  uint16_t columns = 0;        // the window size it tells when asked; 0 refuses
  uint16_t rows = 0;
  bool reportsCursor = false;  // answers ESC [ 6 n with the cursor of its own screen
  int reportedColumn = 0;      // when not 0, reports row 1 and this column instead
  bool utf8 = true;            // its screen shows UTF-8 (else CP437)
};

// The caller's side of a telnet connection: connects to 127.0.0.1:port,
// answers the server's option negotiation (accepting ECHO, SGA, BINARY, and
// TERMINAL-TYPE and NAWS when its terminal tells them, refusing the rest)
// and collects what the door sends as plain data.
class TelnetCaller {
 public:
  explicit TelnetCaller(int port, int connectMs = 5000, CallerTerminalProfile terminal = {});
  ~TelnetCaller();
  TelnetCaller(const TelnetCaller&) = delete;
  TelnetCaller& operator=(const TelnetCaller&) = delete;
  bool Connected() const { return fd_ >= 0; }
  // Sends text as the caller's terminal types it (IAC doubled).
  void Types(const std::string& bytes);
  // Sends bytes as they are: telnet commands, or whatever a hostile caller sends.
  void SendsRaw(const std::string& bytes) { OnSend(bytes.data(), bytes.size()); }
  bool Pump(int ms);
  // Reads until text has arrived since `from` (an offset into Data()).
  bool WaitFor(const std::string& text, int ms = 15000, std::size_t from = 0);
  bool WaitClosed(int ms = 15000);
  const std::string& Data() const { return data_; }
  bool Closed() const { return closed_; }
  void Close();

  // How often it was asked where its cursor is (and answered, when it does).
  int CursorQuestions() const;

  // libtelnet's event handlers (public for the C callback).
  void OnData(const char* bytes, std::size_t n);
  void OnSend(const char* bytes, std::size_t n);
  void OnAskedTerminalType();
  void OnAgreedWindowSize();

 private:
  int fd_ = -1;
  telnet_t* telnet_ = nullptr;
  std::string data_;
  bool closed_ = false;
  CallerTerminalProfile terminal_;
  // Its own screen, for the cursor reports: fed from data_ up to shown_.
  vtjudge::TerminalScreen screen_;
  std::size_t shown_ = 0;
};

// Turns AVATAR commands into ANSI for libvterm (the test host's judge).
using AvatarToAnsi = qova::test::judge::AvatarToAnsi;

}  // namespace e2e

namespace e2e {

// A BBS of its own: a tree made by bbstree below <root>/bbs (multi-node) and
// the door hard-linked into <root>/door, so the RUMOUR.DAT beside it belongs
// to this BBS alone. Removed again on destruction.
class DoorBbs {
 public:
  explicit DoorBbs(const std::string& tag, int nodes = 1, uint16_t minutes = 60);
  ~DoorBbs();
  DoorBbs(const DoorBbs&) = delete;
  DoorBbs& operator=(const DoorBbs&) = delete;
  const std::string& Root() const { return root_; }
  const std::string& Ra() const;                   // the RA directory, with "/"
  std::string NodeDir(int node) const;             // with "/"
  std::string DoorDir() const { return root_ + "/door/"; }
  std::string DoorProgram() const { return DoorDir() + "rumour"; }
  // The door for a call under valgrind: its twin linked with the shared C
  // library (valgrind cannot put its allocator into a static program),
  // beside the door, when the build made one; else the door itself.
  std::string ValgrindDoorProgram() const;
  std::string Rumours() const { return ReadFile(DoorDir() + "RUMOUR.DAT"); }
  // Writes the node's files for a new call as the BBS does: DORINFO1.DEF,
  // the caller's USERON.BBS record, and EXITINFO.BBS with its time of
  // creation "--:--" so a write-back shows; returns EXITINFO.BBS's bytes.
  std::string FreshNodeFiles(int node);
  std::string ExitInfo(int node) const { return ReadFile(NodeDir(node) + "EXITINFO.BBS"); }

 private:
  std::string root_;
  std::unique_ptr<struct DoorBbsTree> tree_;
  uint16_t minutes_;
  int nodes_;
};

// What a call's caller-side and door-side need to start one door.
struct DoorCallOptions {
  std::vector<std::string> wrapper;   // e.g. {"/usr/bin/valgrind", "--leak-check=full"}: runs the door
  int doorSendBuffer = 0;             // SO_SNDBUF of the door's end of the line (0: as it comes)
  int callerReceiveBuffer = 0;        // SO_RCVBUF of the caller's end (0: as it comes)
  std::string lineOptions;            // appended to the mapping "fd:3", e.g. ",telnet"
  std::string program;                // the door to run (default: the BBS's DoorProgram())
  std::vector<std::pair<std::string, std::string>> env;  // set in the door on top of the line's
};

// One call of the door on a node of a DoorBbs: started in the node
// directory as the BBS starts it, the caller's line on a socket pair (fd 3).
class DoorCall {
 public:
  DoorCall(const DoorBbs& bbs, int node, const DoorCallOptions& options = {});
  ByteReader& Caller() { return caller_; }
  DoorProcess& Door() { return *door_; }
  // Waits for the door's end, reading what it sends while the line is up
  // (a caller who stops reading holds a door up); the exit code, or -1.
  int WaitExit(int ms);
  // Whether the door still runs (or its exit code), what it wrote to
  // standard error, and the last bytes the caller saw.
  std::string Diagnostics();

 private:
  std::string stderr_;
  ByteReader caller_;
  std::unique_ptr<DoorProcess> door_;
};

// Plays the caller of a call to the selector with SAVE chosen (the rumour
// typed, then Enter); "" when it got there, else what went wrong.
std::string PlayToTheSelector(DoorCall& call, const std::string& rumour);

// "" when after is the EXITINFO.BBS before with only its time of creation
// rewritten (as HH:MM); else what is wrong.
std::string WrittenBackProblem(const std::string& before, const std::string& after);
// "HH:MM" with a first hour digit 0-2 and a first minute digit 0-5: the time
// of creation a door writes into the EXITINFO.BBS it hands back.
bool IsClockTime(std::string_view text);

// Open descriptors of a running process (from /proc), -1 when unreadable.
int OpenDescriptors(pid_t pid);
// User and system CPU time of a running process in clock ticks, -1 when unreadable.
long CpuTicks(pid_t pid);

}  // namespace e2e
