// What the files of PosixFiles share beyond its class: the separator test,
// the whole-file lock, and the run of a call on a path's translation.
// Included by the posix_files*.cpp files alone.
#pragma once

#include <cerrno>
#include <string>

#include "platform/posix/posix_files.h"

namespace qova::rt {

namespace platform {

inline bool IsSep(char c) { return c == '/' || c == '\\'; }

// Takes a lock of the given type on the whole file, or fails at once when
// another open file description holds one that conflicts with it.
int SetWholeFileLock(int fd, short type, const PosixFiles::StopCheck& stop);

template <class Op>
int PosixFiles::OnHostPath(const std::string& path, Op op) const {
  std::string host;
  if (int err = Translate(path, &host)) return err;
  if (last_seen_ == LastSeen::kAbsent) {
    // Its directory was just seen without it: the call would find nothing.
    errno = ENOENT;
    return dos_error::kFileNotFound;
  }
  const int err = op(host);
  if (err != dos_error::kFileNotFound || !last_remembered_) return err;
  // The name came from a listing read earlier, and it is gone: another
  // process removed or renamed it. Its directory is read again.
  const std::size_t slash = host.rfind('/');
  dirs_.Forget(slash == 0 ? "/" : host.substr(0, slash));
  std::string again;
  if (int e = Translate(path, &again)) return e;
  return again == host ? err : op(again);
}

}  // namespace platform

}  // namespace qova::rt
