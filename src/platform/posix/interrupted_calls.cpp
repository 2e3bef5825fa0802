#include "platform/posix/interrupted_calls.h"

#include <unistd.h>

namespace platform {

int CloseOnce(int fd) {
  if (::close(fd) == 0 || errno == EINTR) return 0;
  return errno;
}

Transfer ReadFully(int fd, void* buf, std::size_t n, const StopCheck& stop) {
  Transfer t;
  auto* p = static_cast<char*>(buf);
  while (t.done < n) {
    const ssize_t r = RetryInterrupted([&] { return ::read(fd, p + t.done, n - t.done); }, stop);
    if (r < 0) {
      t.error = errno;
      break;
    }
    if (r == 0) break;  // the end of the file
    t.done += static_cast<std::size_t>(r);
  }
  return t;
}

Transfer WriteFully(int fd, const void* buf, std::size_t n, const StopCheck& stop) {
  Transfer t;
  auto* p = static_cast<const char*>(buf);
  while (t.done < n) {
    const ssize_t r = RetryInterrupted([&] { return ::write(fd, p + t.done, n - t.done); }, stop);
    if (r < 0) {
      t.error = errno;
      break;
    }
    if (r == 0) {
      t.error = ENOSPC;
      break;
    }
    t.done += static_cast<std::size_t>(r);
  }
  return t;
}

}  // namespace platform
