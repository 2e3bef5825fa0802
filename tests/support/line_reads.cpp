#include "support/line_reads.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace e2e {

ssize_t ReadArrived(int fd, int ms, char* buf, std::size_t n) {
  pollfd p{fd, POLLIN, 0};
  if (::poll(&p, 1, ms) <= 0) return 0;
  for (;;) {
    const ssize_t got = ::read(fd, buf, n);
    if (got > 0) return got;
    if (got < 0 && errno == EINTR) continue;
    return -1;  // the end of the line, or its reset
  }
}

}  // namespace e2e
