// The one place a host errno becomes a DOS / run-time error number.
#include "platform/posix/posix_files.h"

#include <cerrno>

namespace qova::rt {

namespace platform {

namespace {

constexpr int kNotSameDevice = 17;  // DOS: rename across drives

}  // namespace

int DosErrorFromErrno(int err, FileOp op) {
  // Errnos that mean the same whatever the call was doing are settled here; op decides only EIO
  // and those not listed.
  switch (err) {
    case 0:
      return dos_error::kOk;
    case ENOENT:
      return dos_error::kFileNotFound;
    // A missing directory gives ENOENT as well, so Translate reports that case itself. OpenRegular
    // turns a refused link's ELOOP into access denied before asking here.
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return dos_error::kPathNotFound;
    case EMFILE:
    case ENFILE:
      return dos_error::kTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
    case EEXIST:
    case ENOTEMPTY:
    case EBUSY:
      return dos_error::kAccessDenied;
    case EBADF:
      return dos_error::kInvalidHandle;
    case EAGAIN:
      return dos_error::kSharingViolation;
    case EDEADLK:
    case ENOLCK:
      return dos_error::kLockViolation;
    case EXDEV:
      return kNotSameDevice;
    case ENOSPC:
    case EFBIG:
    case EDQUOT:
      return dos_error::kDiskWriteError;
    case EIO:
      // Only a write gives the write error; an open or any other call counts as a read.
      return op == FileOp::kWrite ? dos_error::kDiskWriteError : dos_error::kDiskReadError;
    default:
      break;
  }
  // So EINVAL is a disk write error from a write but access denied from an open.
  switch (op) {
    case FileOp::kRead:
      return dos_error::kDiskReadError;
    case FileOp::kWrite:
      return dos_error::kDiskWriteError;
    default:
      return dos_error::kAccessDenied;
  }
}

}  // namespace platform

}  // namespace qova::rt
