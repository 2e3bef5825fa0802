// Opening, reading, writing, seeking and closing the door's files, and
// appending whole records.
#include "platform/posix/posix_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>

#include "platform/posix/interrupted_calls.h"
#include "platform/posix/posix_files_internal.h"

namespace qova::rt {

namespace platform {

namespace {

// A name no other process can guess: letters and digits from the system's
// random source.
std::string RandomSuffix() {
  static constexpr char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device source;
  std::string out;
  for (int i = 0; i < 12; ++i) out += kChars[source() % (sizeof kChars - 1)];
  return out;
}

// The descriptor in blocking mode (F_SETFL takes the status flags; the
// access mode and the flags that act only at the open are left).
bool ClearNonBlocking(int fd) {
  const int flags = ::fcntl(fd, F_GETFL);
  return flags >= 0 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0;
}

// The rules of a transfer on a regular file the door opened, stopping once
// enough bytes moved. The descriptor keeps the non-blocking mode it was
// opened in (the open must not wait on a FIFO in the file's place), which a
// regular file's reads and writes do not heed; should the system answer
// EAGAIN all the same, the descriptor is put in blocking mode and the call
// made again.
TransferRules RegularFile(int fd, std::size_t enough = TransferRules::kAll) {
  return TransferRules{enough, [fd] { return ClearNonBlocking(fd); }};
}

}  // namespace

int PosixFiles::OpenRegular(const std::string& host, int flags, bool noFollow, int* fd, int64_t* size,
                            LookWindow::Mark* sized, unsigned createMode) const {
  flags |= O_NONBLOCK | O_CLOEXEC | (noFollow ? O_NOFOLLOW : 0);
  *fd = RetryInterrupted([&] { return ::open(host.c_str(), flags, static_cast<mode_t>(createMode)); }, stop_);
  if (*fd < 0) {
    // Under O_NOFOLLOW a link in the file's place gives ELOOP: the file is
    // there but the door may not use it.
    if (noFollow && errno == ELOOP) return dos_error::kAccessDenied;
    return DosErrorFromErrno(errno, FileOp::kOpen);
  }
  *sized = window_.Now();
  struct stat st;
  if (::fstat(*fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(*fd);
    *fd = -1;
    return dos_error::kAccessDenied;
  }
  *size = st.st_size;
  return dos_error::kOk;
}

int PosixFiles::Open(const std::string& path, Access access, Share share, int* handle) {
  *handle = -1;
  return OnHostPath(path, [&](const std::string& host) { return OpenHost(host, access, share, handle); });
}

int PosixFiles::OpenHost(const std::string& host, Access access, Share share, int* handle) {
  int mode = access == Access::kRead ? O_RDONLY : access == Access::kWrite ? O_WRONLY : O_RDWR;
  // A file the door writes is never reached through a link in its place;
  // files it only reads may be links (a sysop's shared CONFIG.RA).
  const bool noFollow = access != Access::kRead;
  short lock = share == Share::kDenyWrite ? F_RDLCK : share == Share::kDenyAll ? F_WRLCK : F_UNLCK;
  // A shared lock needs a descriptor open for reading, an exclusive one a
  // descriptor open for writing: open read/write when the asked-for access
  // lacks it. Where that is refused (a read-only file), lock with what the
  // descriptor allows.
  bool widen = (lock == F_RDLCK && mode == O_WRONLY) || (lock == F_WRLCK && mode == O_RDONLY);
  int fd = -1;
  int64_t size = -1;
  LookWindow::Mark sized;
  if (widen) {
    const int err = OpenRegular(host, O_RDWR, noFollow, &fd, &size, &sized);
    if (err != dos_error::kOk && err != dos_error::kAccessDenied) return err;
  }
  if (fd < 0) {
    if (int err = OpenRegular(host, mode, noFollow, &fd, &size, &sized)) return err;
    if (widen) lock = mode == O_RDONLY ? F_RDLCK : F_WRLCK;
  }
  if (lock != F_UNLCK && SetWholeFileLock(fd, lock, stop_) != 0) {
    int e = errno;
    ::close(fd);
    if (e == EAGAIN || e == EACCES) return dos_error::kSharingViolation;
    return DosErrorFromErrno(e, FileOp::kOpen);
  }
  *handle = AddEntry(fd, access, size, sized);
  return dos_error::kOk;
}

int PosixFiles::Create(const std::string& path, int* handle) {
  *handle = -1;
  std::string host;
  if (int err = Translate(path, &host)) return err;
  int fd = -1;
  int64_t size = -1;
  LookWindow::Mark sized;
  // Truncated only once it is known to be the door's own regular file (and
  // only when it holds something: a file just made is empty already).
  if (int err = OpenRegular(host, O_RDWR | O_CREAT, true, &fd, &size, &sized)) return err;
  dirs_.Added(host);
  if (size != 0 && ::ftruncate(fd, 0) != 0) {
    const int err = DosErrorFromErrno(errno, FileOp::kWrite);
    ::close(fd);
    return err;
  }
  *handle = AddEntry(fd, Access::kReadWrite, 0, sized);
  return dos_error::kOk;
}

int PosixFiles::CreateTemp(const std::string& beside, int* handle, std::string* tempPath) {
  *handle = -1;
  tempPath->clear();
  std::string host;
  if (int err = Translate(beside, &host)) return err;
  // O_EXCL: never an entry that is there already, a planted link included.
  for (int attempt = 0; attempt < 16; ++attempt) {
    const std::string name = host + "." + RandomSuffix();
    const LookWindow::Mark made = window_.Now();
    int fd = RetryInterrupted([&] { return ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666); }, stop_);
    if (fd >= 0) {
      dirs_.Added(name);
      *tempPath = name;
      *handle = AddEntry(fd, Access::kReadWrite, 0, made);
      return dos_error::kOk;
    }
    if (errno != EEXIST) return DosErrorFromErrno(errno, FileOp::kOpen);
  }
  return dos_error::kAccessDenied;
}

int PosixFiles::Read(int handle, void* buf, std::size_t n, std::size_t* got) {
  *got = 0;
  Entry* e = Find(handle);
  if (!e) return dos_error::kInvalidHandle;
  if (e->access == Access::kWrite) return dos_error::kAccessDenied;
  // A regular file's read stops short only at its end: once it reached
  // the size the file last had, another read would find nothing more.
  std::size_t enough = TransferRules::kAll;
  if (e->pos >= 0 && e->size >= 0) enough = e->size > e->pos ? static_cast<std::size_t>(e->size - e->pos) : 0;
  const Transfer t = ReadFully(e->fd, buf, n, stop_, RegularFile(e->fd, enough));
  *got = t.done;
  if (t.error != 0) {
    e->pos = -1;
    return DosErrorFromErrno(t.error, FileOp::kRead);
  }
  if (e->pos >= 0) e->pos += static_cast<int64_t>(t.done);
  return dos_error::kOk;
}

int PosixFiles::Write(int handle, const void* buf, std::size_t n) {
  Entry* e = Find(handle);
  if (!e) return dos_error::kInvalidHandle;
  if (e->access == Access::kRead) return dos_error::kAccessDenied;
  const Transfer t = WriteFully(e->fd, buf, n, stop_, RegularFile(e->fd));
  if (t.error != 0) {
    e->pos = -1;
    e->sized = {};  // where the write went, and so the size, is not known
    // No progress counts as a full disk (WriteFully's ENOSPC).
    return DosErrorFromErrno(t.error, FileOp::kWrite);
  }
  if (e->pos >= 0) {
    e->pos += static_cast<int64_t>(n);
    if (e->size >= 0 && e->pos > e->size) e->size = e->pos;
  } else {
    e->sized = {};
  }
  return dos_error::kOk;
}

int PosixFiles::Seek(int handle, int64_t pos) {
  Entry* e = Find(handle);
  if (!e) return dos_error::kInvalidHandle;
  if (pos >= 0 && pos == e->pos) return dos_error::kOk;  // there already
  const off_t at = ::lseek(e->fd, static_cast<off_t>(pos), SEEK_SET);
  e->pos = at;
  if (at < 0) return DosErrorFromErrno(errno, FileOp::kOther);
  return dos_error::kOk;
}

int PosixFiles::SeekEnd(int handle) {
  Entry* e = Find(handle);
  if (!e) return dos_error::kInvalidHandle;
  const LookWindow::Mark sized = window_.Now();
  const off_t at = ::lseek(e->fd, 0, SEEK_END);
  e->pos = at;
  if (at < 0) return DosErrorFromErrno(errno, FileOp::kOther);
  e->size = at;
  e->sized = sized;
  return dos_error::kOk;
}

int PosixFiles::Size(int handle, int64_t* size) {
  *size = 0;
  Entry* e = Find(handle);
  if (!e) return dos_error::kInvalidHandle;
  // Taken a moment ago (at the open, say) and kept by the door's own
  // writes since: as good as a look now.
  if (e->size >= 0 && window_.Holds(e->sized)) {
    *size = e->size;
    return dos_error::kOk;
  }
  const LookWindow::Mark sized = window_.Now();
  struct stat st;
  if (::fstat(e->fd, &st) != 0) return DosErrorFromErrno(errno, FileOp::kOther);
  *size = st.st_size;
  e->size = st.st_size;
  e->sized = sized;
  return dos_error::kOk;
}

int PosixFiles::Sync(int handle) {
  Entry* e = Find(handle);
  if (!e) return dos_error::kInvalidHandle;
  int r = RetryInterrupted([&] { return ::fsync(e->fd); }, stop_);
  return r == 0 ? dos_error::kOk : DosErrorFromErrno(errno, FileOp::kWrite);
}

int PosixFiles::Close(int handle) {
  Entry* e = Find(handle);
  if (!e) return dos_error::kInvalidHandle;
  int fd = e->fd;
  e->fd = -1;
  if (const int error = CloseOnce(fd)) return DosErrorFromErrno(error, FileOp::kWrite);
  return dos_error::kOk;
}

int PosixFiles::Append(const std::string& path, const void* bytes, std::size_t n) {
  std::string host;
  if (int err = Translate(path, &host)) return err;
  // A link in the log's place is followed: a sysop may keep the log
  // elsewhere, and a line added to the end is all the door ever writes.
  int fd = -1;
  int64_t size = -1;
  LookWindow::Mark sized;
  if (int err = OpenRegular(host, O_WRONLY | O_APPEND | O_CREAT, false, &fd, &size, &sized)) return err;
  dirs_.Added(host);
  // One write: in append mode the kernel places it at the end as a whole,
  // so lines from several nodes never interleave.
  // (enough: one byte, so the transfer ends after its first write).
  const Transfer t = WriteFully(fd, bytes, n, stop_, RegularFile(fd, 1));
  int err = dos_error::kOk;
  if (t.error != 0) {
    err = DosErrorFromErrno(t.error, FileOp::kWrite);
  } else if (t.done != n) {
    err = dos_error::kDiskWriteError;
  }
  const int closeError = CloseOnce(fd);
  if (closeError != 0 && err == dos_error::kOk) err = DosErrorFromErrno(closeError, FileOp::kWrite);
  return err;
}

}  // namespace platform

}  // namespace qova::rt
