// The host: everything the door needs from the machine, as one narrow table
// of operations. The door's code reaches the machine only through here; the
// Linux host (linux/) implements it with POSIX, ncurses and libtelnet, the
// fake host (fake/) with a virtual clock and scripted keys and caller bytes.
//
// Each operation says what it may do: whether it blocks and for how long,
// what it returns at an end of file, which DOS error number a failure gives.
// Operations that cannot fail in a way the door acts on are hints and
// return nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/caller_terminal.h"
#include "platform/local_screen.h"
#include "platform/seat_protocol.h"

namespace qova::rt {

namespace platform {

// DOS and run-time error numbers the host reports (0 = success).
namespace dos_error {
inline constexpr int kOk = 0;
inline constexpr int kFileNotFound = 2;
inline constexpr int kPathNotFound = 3;
inline constexpr int kTooManyOpenFiles = 4;
inline constexpr int kAccessDenied = 5;
inline constexpr int kInvalidHandle = 6;
inline constexpr int kSharingViolation = 32;
inline constexpr int kLockViolation = 33;
inline constexpr int kDiskReadError = 100;
inline constexpr int kDiskWriteError = 101;
inline constexpr int kFileNotOpen = 103;
inline constexpr int kFileNotOpenForInput = 104;
inline constexpr int kFileNotOpenForOutput = 105;
}  // namespace dos_error

// How a file is opened and what it denies to other openers (other processes
// included: the Linux host keeps the modes with open-file-description locks).
enum class Access { kRead, kWrite, kReadWrite };
enum class Share {
  kCompat,     // the DOS default: treated as deny-none
  kDenyNone,   // no lock
  kDenyWrite,  // shared lock: other readers may open, no writer
  kDenyAll,    // exclusive lock
};

struct DosDate {
  uint16_t year = 1980;
  uint8_t month = 1, day = 1;
  uint8_t weekday = 0;  // 0 = Sunday .. 6 = Saturday
};
struct DosTime {
  uint8_t hour = 0, minute = 0, second = 0, hundredths = 0;
};

// Ticks of the PC clock: 1193180 / 65536 per second, counted from local midnight.
inline constexpr uint32_t kTicksPerMinute = 1092;
inline constexpr uint32_t kTicksPerDay = 1573040;

// The FOSSIL status word bits the door reads.
inline constexpr uint16_t kStatusDataReady = 0x0100;
inline constexpr uint16_t kStatusTxEmpty = 0x4000;
inline constexpr uint16_t kStatusCarrier = 0x0080;
inline constexpr uint16_t kFossilSignature = 0x1954;

// What the host knows of a failed file call beyond its DOS error, so a
// person can be told why a file failed.
struct HostError {
  int dosError = 0;     // the DOS error the call returned; 0: nothing recorded
  int systemError = 0;  // the system's error number; 0 when a rule of the host refused
  std::string call;     // what was tried: "open", "create", "read", "write", ...
  std::string path;     // the host path it was tried on (empty when unknown)
};
// One line for a person: "create /srv/bbs/RUMOUR.TMP: Is a directory (errno 21)".
std::string DescribeHostError(const HostError& error);

// A child program and how to run it.
// What a descriptor the door inherited from the program that started it is.
enum class DescriptorKind { kNotOpen, kSocket, kTerminal, kOther };

// The program's own standard streams.
enum class Stream { kOutput, kError };

struct ChildCommand {
  std::string program;             // as the door spelled it (DOS name or host path)
  std::vector<std::string> args;   // argv[1..], each exactly one argument
  bool interactiveShell = false;   // the command interpreter with no parameters
};

class Host {
 public:
  virtual ~Host() = default;

  // ---- Local screen -------------------------------------------------------
  // Screen memory, cursor, window and console writer (see local_screen.h).
  virtual LocalScreen& Screen() = 0;
  // Hint: the screen may have changed. A host with a sysop terminal redraws
  // at most every 50 ms or so from here, and always when force is set; the
  // door's waits present the screen themselves.
  virtual void Present(bool force) = 0;
  // Hint: bytes the door wrote to the local screen while no caller is
  // connected (start-up and shutdown messages). A headless host copies them
  // to standard error as UTF-8 lines, so the BBS's own log shows them.
  virtual void EchoLocal(const uint8_t* bytes, std::size_t n) = 0;
  // True when the sysop's terminal shows the screen (not headless).
  virtual bool HasSysopTerminal() const = 0;

  // ---- Local keyboard -----------------------------------------------------
  // True when a key is waiting. Never blocks.
  virtual bool LocalKeyPressed() = 0;
  // Reads one PC key code (pc_keys.h), waiting for one if none is waiting,
  // as long as it takes: a character as itself, an extended key as 0
  // followed (on the next call) by its scan code. Once a stop is requested
  // (StopRequested) it returns ESC at once instead of waiting, so a door
  // waiting on the local keyboard gets a key that leads nowhere and reaches
  // its next poll, where the stop ends it.
  virtual uint8_t LocalReadKey() = 0;
  // Hint: the local Ctrl-Break (SIGINT on a terminal) is on or off.
  virtual void SetBreakCheck(bool on) = 0;

  // ---- Clock and waiting --------------------------------------------------
  // The tick count since local midnight (0 .. kTicksPerDay - 1). Never blocks.
  virtual uint32_t Ticks() = 0;
  // Today's local date and the local time of day. Never block, never fail.
  virtual DosDate Date() = 0;
  virtual DosTime Time() = 0;
  // The time now as seconds since 1970 in UTC, for times a board writes
  // with their offset from UTC. Never blocks, never fails.
  virtual int64_t UtcSeconds() = 0;
  // Waits ms milliseconds without polling anything of the door.
  virtual void Delay(unsigned ms) = 0;
  // Gives the processor away until a local key or a byte from the caller's
  // line arrives, the line changes (a hang-up), a stop is requested, or the
  // tick count has moved on by `ticks` from what Ticks() says at the call
  // (1: about one tick, 55 ms, however the ticks fall). A door that knows
  // nothing can happen before a later tick passes that many, so it sleeps
  // through the ticks in between instead of waking on each. Never spins.
  virtual void ReleaseTimeSlice(uint32_t ticks) = 0;
  void ReleaseTimeSlice() { ReleaseTimeSlice(1); }
  // True once SIGHUP or SIGTERM has asked the door to end (as a lost carrier).
  virtual bool StopRequested() = 0;

  // ---- Serial driver (FOSSIL functions) over the transport of DOOR_COM<port+1>
  // Initialise: kFossilSignature on success, anything else when the port has
  // no usable mapping or cannot be opened (a headless host then says why on
  // standard error: the variable, its value, what was wrong).
  virtual uint16_t FossilInit(uint16_t port) = 0;
  // Deinitialise: releases the port; the line itself stays open for the BBS.
  virtual void FossilDeinit(uint16_t port) = 0;
  // Status word (kStatus* bits); 0 for a port that is not initialised.
  // Returns at once while the door does other things between reads; a door
  // that only reads the status (more than 32 reads in a row with nothing
  // else asked of the driver) is taken to be waiting on it, and each further
  // read waits up to 5 ms for the line to change, so the wait does not spin.
  virtual uint16_t FossilStatus(uint16_t port) = 0;
  // The same status word for a door that asks only for the carrier and
  // received data: kStatusTxEmpty is never set, so the driver need not ask
  // the kernel whether the caller has taken everything sent.
  virtual uint16_t FossilLineStatus(uint16_t port) = 0;
  // Queues one byte; waits for room in the transmit buffer while the
  // carrier is present, returns at once without it.
  virtual void FossilSend(uint16_t port, uint8_t byte) = 0;
  // Queues n bytes as n FossilSends would, in one call: waits for room while
  // the carrier is present; once it is gone the rest is dropped. Returns how
  // many bytes were taken (n unless the carrier went on the way).
  virtual std::size_t FossilSendBlock(uint16_t port, const uint8_t* bytes, std::size_t n) = 0;
  // Returns the next received byte, waiting for one while the carrier is
  // present, as long as it takes. Without the carrier it returns 0 at once:
  // a 0 is then no byte at all, so a caller that must tell a received NUL
  // from a lost line asks FossilStatus (kStatusDataReady, kStatusCarrier)
  // before it receives.
  virtual uint8_t FossilReceive(uint16_t port) = 0;
  // Waits up to ms for what was sent to leave for the caller, as a Delay
  // between two status reads of a door waiting for kStatusTxEmpty; a host
  // that sees the bytes leave returns as soon as they have (or the carrier
  // went, or a stop was requested). Polls nothing of the door.
  virtual void FossilWaitSent(uint16_t port, unsigned ms) = 0;
  // Drops everything not yet sent.
  virtual void FossilPurgeOutput(uint16_t port) = 0;
  // Starts (on) or stops sending a line break.
  virtual void FossilBreak(uint16_t port, bool on) = 0;
  // Raises or lowers DTR; lowering it hangs the caller up, after what was
  // already queued has reached the caller (a few seconds at most for a
  // caller who does not read).
  virtual void FossilDtr(uint16_t port, bool raise) = 0;
  // On an initialised port whose mapping has the `auto` option, finds out
  // the caller's terminal before the door sends anything: on a telnet line
  // it asks for the terminal type and the window size; an ANSI caller's
  // terminal is then shown one UTF-8 character and asked where its cursor
  // went (what the probe drew is erased again). From then on the line
  // sends and reads UTF-8 when that is what was found, CP437 otherwise.
  // Waits about a second at the most, less when the answers come sooner,
  // and ends early when the carrier goes or a stop is requested. The
  // caller's answers are consumed: none reaches FossilReceive. Any other
  // port is asked nothing and changes nothing (Found::kNotAsked, at once).
  virtual CallerTerminal FossilFindTerminal(uint16_t port, CallerEmulation emulation) = 0;

  // ---- The caller's line as the BBS hands it over ---------------------------
  // What descriptor fd is (open or not; a socket; a terminal such as a
  // serial line or pseudo-terminal; anything else). Never blocks and changes
  // nothing, so a number from a drop file can be asked about before use.
  virtual DescriptorKind InheritedDescriptor(int fd) = 0;
  // From now on COM port+1 is reached over descriptor fd, as DOOR_COM<port+1>
  // set to "fd:N,OPTIONS" would say (options as a DOOR_COM value has them
  // after its descriptor, such as "telnet,auto"; "" for none: raw bytes), in
  // place of what the variable said. Takes effect at the next FossilInit.
  virtual void MapPortToDescriptor(uint16_t port, int fd, const std::string& options) = 0;
  // The same for standard input and output, as DOOR_COM<port+1> set to
  // "stdio,OPTIONS" would say.
  virtual void MapPortToStandardStreams(uint16_t port, const std::string& options) = 0;
  // One line for the sysop saying how COM port+1 would be reached, without
  // opening it; *usable is false when FossilInit would refuse the port, and
  // the line then says why (no mapping, a malformed one, a descriptor that
  // is not open, a device that cannot be opened).
  virtual std::string DescribePort(uint16_t port, bool* usable) = 0;

  // ---- Files --------------------------------------------------------------
  // Paths are DOS-style or host paths: drive letters through DOOR_DRIVE_X,
  // backslash and slash both separators, every component found whatever its
  // case. Handles are small non-negative numbers. Every call returns a DOS
  // error number (dos_error::kOk on success); none waits on another process
  // (a lock another holds is refused at once). Common to all: a missing file is kFileNotFound,
  // a missing directory on the way (or an unmapped drive) kPathNotFound, no
  // permission kAccessDenied, a handle that is not open kInvalidHandle.
  //
  // Only regular files open. Anything else in a file's place (a FIFO, a
  // device, a directory) is kAccessDenied, found without blocking. A file
  // opened for writing, created or rewritten is never reached through a
  // symbolic link as its last component: such a link is kAccessDenied and
  // the file it points at is left alone. Opening for reading and appending
  // follow links. A call that blocks (a read or a flush the disk holds up)
  // ends with an error once StopRequested() is true.
  //
  // Opens an existing file (never creates one); *handle is -1 on failure. A
  // sharing mode another opener's mode denies is kSharingViolation, at once.
  virtual int OpenFile(const std::string& path, Access access, Share share, int* handle) = 0;
  // Creates or truncates, opened read/write, deny-none.
  virtual int CreateFile(const std::string& path, int* handle) = 0;
  // Creates a new, empty file beside `beside` (in its directory, its name
  // that of beside followed by a dot and random letters no other process
  // can guess), opened read/write, deny-none; never an entry that is there
  // already, whatever its kind. *tempPath names it for RenameFile and
  // DeleteFile. Fails with the open's DOS error.
  virtual int CreateTempFile(const std::string& beside, int* handle, std::string* tempPath) = 0;
  // Reads up to n bytes, fewer only at the end of the file; *got is 0 at the
  // end (not an error). A file opened write-only is kAccessDenied, a device
  // error kDiskReadError.
  virtual int ReadFile(int handle, void* buf, std::size_t n, std::size_t* got) = 0;
  // Writes all n bytes or fails (a full disk is kDiskWriteError).
  virtual int WriteFile(int handle, const void* buf, std::size_t n) = 0;
  // Moves the file position to pos bytes from the start (past the end is
  // allowed: a write there extends the file), or to the end.
  virtual int SeekFile(int handle, int64_t pos) = 0;
  virtual int SeekFileEnd(int handle) = 0;
  // The file's size in bytes now (*size is 0 on failure).
  virtual int FileSize(int handle, int64_t* size) = 0;
  // Flushes the file's data to the disk.
  virtual int SyncFile(int handle) = 0;
  // Opens a lock file (a file of its own beside the file it guards, so the
  // lock survives a rename of that file) read/write, deny-none, creating it
  // empty when missing. Only the door's user may open it: it is created
  // with mode 0600, and one of the door's user with another mode is made
  // 0600. Never through a link in its place (kAccessDenied).
  virtual int OpenLockFile(const std::string& path, int* handle) = 0;
  // Takes an exclusive lock on the whole file if nobody else holds a lock
  // on it; never waits: another holder's lock is kLockViolation at once. A
  // handle open for reading only is kAccessDenied.
  virtual int TryLockFileExclusive(int handle) = 0;
  // Closes the handle and releases its sharing lock; the handle is free
  // again even when the close reports an error (kDiskWriteError when data
  // could not be written out).
  virtual int CloseFile(int handle) = 0;
  // Appends n bytes to the end of the file with one write in append mode,
  // creating the file when missing: lines several nodes append never interleave.
  virtual int AppendToFile(const std::string& path, const void* bytes, std::size_t n) = 0;
  // Removes the directory entry; a file another handle has open stays
  // readable through it.
  virtual int DeleteFile(const std::string& path) = 0;
  // Renames over an existing target in one step, then flushes the target's
  // directory so the new entry survives a power loss (kDiskWriteError when
  // that flush fails; the rename has happened then).
  virtual int RenameFile(const std::string& from, const std::string& to) = 0;
  // The same rename without the directory's flush, for a caller that renames
  // under a lock and need not keep the others waiting on the disk: every
  // process sees the new entry at once, and until FlushDirectoryOf(to) a
  // power loss may bring back the old one (never a mix of the two).
  virtual int RenameFileUnflushed(const std::string& from, const std::string& to) = 0;
  // Flushes the directory that holds path, so a rename there survives a
  // power loss (kDiskWriteError when the flush fails). A file system that
  // cannot flush a directory, or a directory the door may not read, is left
  // as it is.
  virtual int FlushDirectoryOf(const std::string& path) = 0;
  // True when a directory entry of any kind matches path.
  virtual bool FileExists(const std::string& path) = 0;
  // True when the door's user may write path: an existing file, or a
  // directory the door may create and rename files in. Changes nothing.
  virtual bool MayWrite(const std::string& path) = 0;
  // The host path a door path names (for display and child programs).
  virtual std::string HostPath(const std::string& path) = 0;
  // Current directory, as a host path without a trailing separator.
  virtual std::string CurrentDir() = 0;
  // Makes path the current directory; anything but an existing directory
  // is kPathNotFound.
  virtual int ChangeDir(const std::string& path) = 0;
  // The detail of the last file call above that failed, kept until the next
  // failure (dosError 0 when none has failed). Never blocks.
  virtual HostError LastFileError() = 0;

  // ---- Process ------------------------------------------------------------
  // The program's own full path, as it was started: through a symbolic link
  // (a door directory of its own), the link's path, not the file it names.
  virtual std::string ProgramPath() = 0;
  // The environment variable's value (possibly empty); nothing when unset.
  virtual std::optional<std::string> GetEnv(const std::string& name) = 0;
  // Runs a child with the door's environment and current directory, its
  // standard files on the sysop's terminal (the screen given up first and
  // taken back after) or /dev/null when headless; the caller's line stays
  // open and inheritable. Returns false when it could not be started (and
  // says so on standard error for the sysop).
  virtual bool RunChild(const ChildCommand& command) = 0;

  // Writes text (UTF-8) to standard output or standard error as it is, at
  // once: the command line's answers and the reasons a headless door stops.
  // A hint: a stream that is closed loses the text.
  virtual void WriteStream(Stream stream, const std::string& text) = 0;

  // ---- The sysop's seat ---------------------------------------------------
  // Offers the local screen and keyboard to the sysop's seat (door-sysop) on
  // a Unix-domain socket at hostPath, mode 0600; a peer that is not the
  // door's user or root is refused. Only a headless host offers a seat. A
  // socket a gone door left at the path is replaced; anything else there
  // (a file, a symlink, a live door's socket) is never followed nor
  // removed, and nothing is offered. False when no seat is offered (the
  // reason on standard error); the door goes on without one either way.
  // Never blocks, then or later: seats are taken, read and written during
  // the door's waits and presents, and the keyboard seat's keys come out of
  // LocalKeyPressed and LocalReadKey like the sysop's terminal's.
  virtual bool OfferSeat(const std::string& hostPath) = 0;
  // Hint: the call's facts a seat's list shows (kept for the next one who asks).
  virtual void SetSeatFacts(const seat::Facts& facts) = 0;
  // Hint: the door ends with exitCode. Every seat is told so (waiting at
  // most a moment for one that does not read) and the socket is removed;
  // the host does the same when it ends without being told (code -1).
  virtual void CloseSeat(int exitCode) = 0;

  // ---- The program's end --------------------------------------------------
  // Ends the program at once with exitCode, the host's own ending done as
  // when it is destroyed (the sysop's terminal put back). For a door whose
  // call has ended (the exit handler has run) while its code went on. The
  // default ends the process and nothing more.
  [[noreturn]] virtual void EndProgram(int exitCode);

  // ---- Small things -------------------------------------------------------
  // Hints: the PC speaker off, or one short beep (the terminal bell).
  virtual void SpeakerOff() = 0;
  virtual void Beep() = 0;
  // Random numbers from a generator the door seeds once from the clock.
  virtual void SeedRandom(uint32_t seed) = 0;
  virtual uint32_t Random(uint32_t below) = 0;

  // ---- The door's name ----------------------------------------------------
  // The name the door goes by on every line it writes to standard error
  // ("rumour: ..."): the program's own name unless the door names itself.
  // A name from the command line is the starter's: at most 64 bytes kept,
  // each one that is not printable ASCII shown as '?'.
  void SetProgramName(std::string name) {
    if (name.size() > 64) name.resize(64);
    for (char& c : name)
      if (c < 0x20 || c > 0x7E) c = '?';
    programName_ = std::move(name);
  }
  const std::string& ProgramName() const { return programName_; }
  // One line for the sysop on standard error, "NAME: line".
  void TellStandardError(const std::string& line) { WriteStream(Stream::kError, programName_ + ": " + line + "\n"); }

 protected:
  std::string programName_ = "door";
};

// The host the door runs on: the Linux host in the program, a fake host in tests.
Host& TheHost();
void InstallHost(Host* host);

}  // namespace platform

}  // namespace qova::rt
