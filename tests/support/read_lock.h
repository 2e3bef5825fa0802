// A read lock on a whole file through a descriptor of its own, as another
// process (another local user, a stopped door) holds one: the door's
// open-file-description locks conflict with it as with another process's.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <string>

namespace testlocks {

class ReadLockHolder {
 public:
  // Opens path (creating it with mode 0644 when missing) and takes the lock.
  explicit ReadLockHolder(const std::string& path) {
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    struct flock lock = {};
    lock.l_type = F_RDLCK;
    lock.l_whence = SEEK_SET;
    holding_ = fd_ >= 0 && ::fcntl(fd_, F_OFD_SETLK, &lock) == 0;
  }
  ~ReadLockHolder() { Release(); }
  ReadLockHolder(const ReadLockHolder&) = delete;
  ReadLockHolder& operator=(const ReadLockHolder&) = delete;
  bool Holding() const { return holding_; }
  // Lets go (the descriptor is closed); again does nothing.
  void Release() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
  bool holding_ = false;
};

}  // namespace testlocks
