// The host's files: the door's DOS-style paths on the machine's file
// system, its handles, DOS sharing modes kept between processes, and the
// detail of the last failure for a person to read.
//
// Paths are DOS-style or host paths: drive letters through DOOR_DRIVE_X,
// backslash and slash both separators, every component found whatever its
// case. Handles are small non-negative numbers, owned by the file system
// until CloseFile. Every call returns a DOS error number (dos_error::kOk on
// success); none waits on another process (a lock another holds is refused
// at once). Common to all: a missing file is kFileNotFound, a missing
// directory on the way (or an unmapped drive) kPathNotFound, no permission
// kAccessDenied, a handle that is not open kInvalidHandle.
//
// Only regular files open. Anything else in a file's place (a FIFO, a
// device, a directory) is kAccessDenied, found without blocking. A file
// opened for writing, created or rewritten is never reached through a
// symbolic link as its last component: such a link is kAccessDenied and
// the file it points at is left alone. Opening for reading and appending
// follow links. A call that blocks (a read or a flush the disk holds up)
// ends with an error once the host's clock says a stop was requested
// (HostClock::StopRequested).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/dos_error.h"

namespace qova::rt {

namespace platform {

// How a file is opened and what it denies to other openers (other processes
// included: the Linux host keeps the modes with open-file-description locks).
enum class Access { kRead, kWrite, kReadWrite };
enum class Share {
  kCompat,     // the DOS default: treated as deny-none
  kDenyNone,   // no lock
  kDenyWrite,  // shared lock: other readers may open, no writer
  kDenyAll,    // exclusive lock
};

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

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // ---- Handles ------------------------------------------------------------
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
  // Closes the handle and releases its sharing lock; the handle is free
  // again even when the close reports an error (kDiskWriteError when data
  // could not be written out).
  virtual int CloseFile(int handle) = 0;

  // ---- Locks --------------------------------------------------------------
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

  // ---- Whole files and directory entries ------------------------------------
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

  // ---- Paths and the current directory -------------------------------------
  // The host path a door path names (for display and child programs).
  virtual std::string HostPath(const std::string& path) = 0;
  // Current directory, as a host path without a trailing separator.
  virtual std::string CurrentDir() = 0;
  // Makes path the current directory; anything but an existing directory
  // is kPathNotFound.
  virtual int ChangeDir(const std::string& path) = 0;

  // ---- Why the last call failed ----------------------------------------------
  // The detail of the last file call above that failed, kept until the next
  // failure (dosError 0 when none has failed). Never blocks.
  virtual HostError LastFileError() = 0;
};

// The installed host's files (see host.h).
FileSystem& TheFiles();

}  // namespace platform

}  // namespace qova::rt
