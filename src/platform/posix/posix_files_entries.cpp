// Directory entries: whether one is there, deleting and renaming, and
// flushing a directory so a rename survives a power loss.
#include "platform/posix/posix_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/posix/interrupted_calls.h"
#include "platform/posix/posix_files_internal.h"

namespace qova::rt {

namespace platform {

namespace {

// Flushes the directory that holds path, so an entry a rename just changed
// survives a power loss. A file system that cannot flush a directory
// (EINVAL) has nothing to flush; a directory the door may not open for
// reading is left as it is.
int SyncDirectoryOf(const std::string& path, const PosixFiles::StopCheck& stop) {
  const std::size_t slash = path.rfind('/');
  const std::string dir = slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return dos_error::kOk;
  int r = RetryInterrupted([&] { return ::fsync(fd); }, stop);
  const int err = r == 0 || errno == EINVAL ? dos_error::kOk : DosErrorFromErrno(errno, FileOp::kWrite);
  ::close(fd);
  return err;
}

}  // namespace

bool PosixFiles::Exists(const std::string& path) const {
  return OnHostPath(path, [this](const std::string& host) {
           // Its directory was read just now and holds it.
           if (last_seen_ == LastSeen::kPresent) return dos_error::kOk;
           struct stat st;
           return ::lstat(host.c_str(), &st) == 0 ? dos_error::kOk : DosErrorFromErrno(errno, FileOp::kOther);
         }) == dos_error::kOk;
}

int PosixFiles::Delete(const std::string& path) {
  return OnHostPath(path, [&](const std::string& host) {
    if (::unlink(host.c_str()) != 0) return DosErrorFromErrno(errno, FileOp::kOther);
    dirs_.Removed(host);
    return dos_error::kOk;
  });
}

int PosixFiles::Rename(const std::string& from, const std::string& to) {
  std::string hostTo;
  const int err = RenameTo(from, to, &hostTo);
  return err == dos_error::kOk ? SyncDirectoryOf(hostTo, stop_) : err;
}

int PosixFiles::RenameUnflushed(const std::string& from, const std::string& to) {
  std::string hostTo;
  return RenameTo(from, to, &hostTo);
}

int PosixFiles::RenameTo(const std::string& from, const std::string& to, std::string* hostTo) {
  return OnHostPath(from, [&](const std::string& hostFrom) {
    if (int err = Translate(to, hostTo)) return err;
    if (::rename(hostFrom.c_str(), hostTo->c_str()) != 0) return DosErrorFromErrno(errno, FileOp::kOther);
    dirs_.Removed(hostFrom);
    dirs_.Added(*hostTo);
    return dos_error::kOk;
  });
}

int PosixFiles::FlushDirectoryOf(const std::string& path) {
  std::string host;
  if (int err = Translate(path, &host)) return err;
  return SyncDirectoryOf(host, stop_);
}

}  // namespace platform

}  // namespace qova::rt
