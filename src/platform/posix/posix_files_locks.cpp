// The door's lock files and the exclusive lock taken on one: open-file-
// description locks over the whole file, never waited for.
#include "platform/posix/posix_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/posix/interrupted_calls.h"
#include "platform/posix/posix_files_internal.h"

namespace qova::rt {

namespace platform {

int SetWholeFileLock(int fd, short type, const PosixFiles::StopCheck& stop) {
  struct flock fl;
  std::memset(&fl, 0, sizeof fl);
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = 0;
  fl.l_len = 0;  // the whole file, however long it grows
  return RetryInterrupted([&] { return ::fcntl(fd, F_OFD_SETLK, &fl); }, stop);
}

int PosixFiles::OpenLock(const std::string& path, int* handle) {
  *handle = -1;
  std::string host;
  if (int err = Translate(path, &host)) return err;
  int fd = -1;
  int64_t size = -1;
  LookWindow::Mark sized;
  // Only the door's user may open it: a lock can be taken only through a
  // descriptor, so nobody else can hold the door's changes up with one.
  if (int err = OpenRegular(host, O_RDWR | O_CREAT, true, &fd, &size, &sized, kLockFileMode)) return err;
  dirs_.Added(host);
  // One the door's user made before (with a wider mode) is narrowed; one
  // another user owns is left as it is (the lock wait's bound covers it).
  struct stat st;
  if (::fstat(fd, &st) == 0 && st.st_uid == ::geteuid() && (st.st_mode & 07777) != kLockFileMode) {
    (void)::fchmod(fd, kLockFileMode);
  }
  *handle = AddEntry(fd, Access::kReadWrite, size, sized);
  return dos_error::kOk;
}

int PosixFiles::TryLockExclusive(int handle) {
  Entry* e = Find(handle);
  if (!e) return dos_error::kInvalidHandle;
  const int r = SetWholeFileLock(e->fd, F_WRLCK, stop_);
  if (r != 0) {
    // Another open file description holds a lock on it.
    if (errno == EAGAIN || errno == EACCES) return dos_error::kLockViolation;
    // A valid handle refused: it was opened for reading only.
    if (errno == EBADF) return dos_error::kAccessDenied;
    return DosErrorFromErrno(errno, FileOp::kOther);
  }
  // Held now: what another process changed before giving it up is looked
  // at afresh.
  window_.End();
  return dos_error::kOk;
}

}  // namespace platform

}  // namespace qova::rt
