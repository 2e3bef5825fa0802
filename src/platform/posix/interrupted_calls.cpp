#include "platform/posix/interrupted_calls.h"

#include <unistd.h>

namespace qova::rt {

namespace platform {
namespace {

// The one loop of both transfers: call(done) moves what is left from done
// on; a call that moves nothing ends the transfer with atNothing (0: the
// end of a file, else that errno).
template <class Call>
Transfer Whole(std::size_t n, const StopCheck& stop, const TransferRules& rules, int atNothing, Call call) {
  Transfer t;
  while (t.done < n) {
    const ssize_t r = RetryInterrupted([&] { return call(t.done); }, stop);
    if (r < 0) {
      if (errno == EAGAIN && rules.again && rules.again()) continue;
      t.error = errno;
      break;
    }
    if (r == 0) {
      t.error = atNothing;
      break;
    }
    t.done += static_cast<std::size_t>(r);
    if (t.done >= rules.enough) break;
  }
  return t;
}

}  // namespace

int CloseOnce(int fd) {
  if (::close(fd) == 0 || errno == EINTR) return 0;
  return errno;
}

Transfer ReadFully(int fd, void* buf, std::size_t n, const StopCheck& stop, const TransferRules& rules) {
  auto* p = static_cast<char*>(buf);
  return Whole(n, stop, rules, 0, [&](std::size_t done) { return ::read(fd, p + done, n - done); });
}

Transfer WriteFully(int fd, const void* buf, std::size_t n, const StopCheck& stop, const TransferRules& rules) {
  const auto* p = static_cast<const char*>(buf);
  return Whole(n, stop, rules, ENOSPC, [&](std::size_t done) { return ::write(fd, p + done, n - done); });
}

}  // namespace platform

}  // namespace qova::rt
