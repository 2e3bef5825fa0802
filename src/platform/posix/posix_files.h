// The door's files on a POSIX file system, shared by the Linux host and the
// fake host (which keeps its own current directory below a test root).
//
// Paths come DOS-style from the BBS's files (C:\RA\CONFIG.RA) or as host
// paths (/srv/bbs/ra/config.ra). A drive letter names the directory in
// DOOR_DRIVE_<letter>; backslash and slash both separate components; every
// component is the entry of that name or, when there is none, the one whose
// name differs only in case. A last component that matches nothing is used
// as spelled (so a new file gets the door's name). What is learnt of the
// directories on the way is kept for the run (DirectoryCache): a directory
// is read once, and again only when a name is missing from it and it has
// changed since, so a file another process made is found. Within the look
// window (LookWindow) a directory just read or looked at, and a file's
// size just taken, stand without another look.
//
// DOS sharing modes are kept between processes with open-file-description
// locks over the whole file: deny-write takes a shared lock, deny-all an
// exclusive one, deny-none and compatibility none. A lock another opener
// holds makes the open fail with the sharing violation. No call waits for
// a lock: a door that must have one tries again between its idle waits.
//
// Only regular files are opened: a FIFO, a device or a directory in a
// file's place is access denied, found without blocking (a FIFO nobody
// writes to would otherwise hold the door in open() for good). A file the
// door writes (opened for writing, created, rewritten) is never reached
// through a symbolic link as its last component: such a link is access
// denied too, so a link planted in a shared directory cannot make the door
// overwrite the file it points at. Files only read, and the log appended
// to, follow links as the system does.
//
// The code is in one file per concern: the object and its table of handles
// (posix_files.cpp), paths (_paths), opening, reading and writing
// (_handles), lock files (_locks), directory entries (_entries) and the
// errno's DOS error (_errors).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"
#include "platform/posix/directory_cache.h"
#include "platform/posix/interrupted_calls.h"
#include "platform/posix/look_window.h"

namespace qova::rt {

namespace platform {

// What the failed call was doing: the same errno means a different DOS
// error on a read, a write or anything else.
enum class FileOp { kOpen, kRead, kWrite, kOther };

// The one place a host errno becomes a DOS / run-time error number.
int DosErrorFromErrno(int err, FileOp op);

// The mode of the door's lock files: the door's own user alone.
inline constexpr unsigned kLockFileMode = 0600;

class PosixFiles {
 public:
  using EnvLookup = std::function<std::optional<std::string>(const std::string&)>;
  // True once the BBS has asked the door to stop.
  using StopCheck = platform::StopCheck;

  // ownCwd empty: relative paths use the process's current directory and
  // ChangeDir changes it. Otherwise the object keeps its own current
  // directory, starting at ownCwd, and the process's is never touched.
  PosixFiles(EnvLookup env, std::string ownCwd = "");
  ~PosixFiles();
  PosixFiles(const PosixFiles&) = delete;
  PosixFiles& operator=(const PosixFiles&) = delete;

  // Translates a door path to a host path. Returns kOk, kPathNotFound when
  // a directory on the way is missing (or the drive has no mapping), or
  // kFileNotFound for an empty path. *host is always set to the best
  // translation (components that matched nothing as spelled).
  int Translate(const std::string& path, std::string* host) const;

  int Open(const std::string& path, Access access, Share share, int* handle);
  int Create(const std::string& path, int* handle);
  // A new empty file beside `beside`: its last component, a dot and random
  // letters; never an existing entry. *tempPath is its host path.
  int CreateTemp(const std::string& beside, int* handle, std::string* tempPath);
  int Read(int handle, void* buf, std::size_t n, std::size_t* got);
  int Write(int handle, const void* buf, std::size_t n);
  int Seek(int handle, int64_t pos);
  int SeekEnd(int handle);
  int Size(int handle, int64_t* size);
  int Sync(int handle);
  // Opens the lock file at path read/write, deny-none, creating it with
  // mode 0600 when missing; one of the door's own user is made 0600.
  int OpenLock(const std::string& path, int* handle);
  // Takes an exclusive lock on the whole file without waiting: another
  // holder's lock is kLockViolation at once.
  int TryLockExclusive(int handle);
  int Close(int handle);
  int Append(const std::string& path, const void* bytes, std::size_t n);
  int Delete(const std::string& path);
  // Rename flushes the target's directory after the rename; RenameUnflushed
  // leaves that to FlushDirectoryOf (FileSystem::RenameFileUnflushed).
  int Rename(const std::string& from, const std::string& to);
  int RenameUnflushed(const std::string& from, const std::string& to);
  int FlushDirectoryOf(const std::string& path);
  bool Exists(const std::string& path) const;
  std::string HostPath(const std::string& path) const;
  // The same for a path the last call translated, as that call found it
  // (a failed call's detail names the file it tried).
  std::string LastHostPath(const std::string& path) const;
  std::string CurrentDir() const;
  // The directory holding path (a host path the system gave, without
  // links: the program's own) is known to be one, with those above it.
  void KnowDirectoryOf(const std::string& path) const;
  int ChangeDir(const std::string& path);

  // A call a signal interrupts is made again unless stop says the BBS has
  // asked the door to stop: then it fails (a blocked read or write).
  void SetStopCheck(StopCheck stop);

  // The door waited or ran another program: what other processes did
  // meanwhile is looked at afresh (the look window ends). Taking the
  // exclusive lock (TryLockExclusive) ends it as well.
  void EndLookWindow() { window_.End(); }
  // Untimed: the window ends only by EndLookWindow (LookWindow::SetTimed).
  void SetLookWindowTimed(bool timed) { window_.SetTimed(timed); }

  // How many handles are open (for tests and the exit path).
  std::size_t OpenCount() const;
  // What is known of the directories (for tests).
  const DirectoryCache& Directories() const { return dirs_; }

 private:
  struct Entry {
    int fd = -1;
    Access access = Access::kRead;
    // Where the descriptor's file position is (-1: not known), so a seek to
    // where it already is costs no call; and the file's size when last
    // looked at, so a read that comes back short there is its end.
    int64_t pos = -1;
    int64_t size = -1;
    LookWindow::Mark sized;  // when size was taken (the door's own writes keep it)
  };
  // What the last translation saw of its last component in the directory
  // itself: there (read just then), not there, or nothing sure.
  enum class LastSeen { kUnsure, kPresent, kAbsent };
  // Translates the components of an absolute path; err is the error so
  // far (a drive without a mapping), kept as it is.
  int TranslateParts(const std::vector<std::string_view>& parts, std::string* host, int err) const;
  // The steps of TranslateParts on the host path made so far (a PathWalk):
  // the last component, which may name a new file; a directory on the
  // way, false (its name pushed as best known) when there is none; and a
  // directory that could not be read.
  struct PathWalk;
  void PushLast(PathWalk& walk, std::string_view comp) const;
  bool PushDirectory(PathWalk& walk, const std::vector<std::string_view>& parts, std::size_t i) const;
  void NoteUnreadable(const PathWalk& walk) const;
  // The rename of both Renames; *hostTo is the target's host path.
  int RenameTo(const std::string& from, const std::string& to, std::string* hostTo);
  // Runs op (a DOS error from a host path) on path's translation; when op
  // finds nothing where a name kept from an earlier read said there was
  // one, the directory is read again and op runs once more.
  template <class Op>
  int OnHostPath(const std::string& path, Op op) const;
  int OpenHost(const std::string& host, Access access, Share share, int* handle);
  Entry* Find(int handle);
  int AddEntry(int fd, Access access, int64_t size, LookWindow::Mark sized);
  // Opens a host path without blocking and keeps it only when it is a
  // regular file; noFollow refuses a link as the last component. Returns
  // the DOS error; *fd is -1 on failure, *size the file's size (taken at
  // *sized).
  // createMode is the mode of a file O_CREAT makes (before the umask).
  int OpenRegular(const std::string& host, int flags, bool noFollow, int* fd, int64_t* size,
                  LookWindow::Mark* sized, unsigned createMode = 0666) const;

  EnvLookup env_;
  bool own_cwd_;
  std::string cwd_;
  std::vector<Entry> entries_;
  StopCheck stop_;
  LookWindow window_;
  mutable DirectoryCache dirs_{window_};
  mutable bool contradicted_ = false;    // the last translation found something kept gone
  mutable bool last_remembered_ = false;  // its last component came from a listing read earlier
  mutable LastSeen last_seen_ = LastSeen::kUnsure;
  mutable std::string cwd_cache_;  // the process's current directory ("" until asked)
  mutable std::string last_path_, last_host_;  // the last translation
};

}  // namespace platform

}  // namespace qova::rt
