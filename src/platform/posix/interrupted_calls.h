// The one place the hosts deal with a system call that a signal interrupted
// (EINTR) and with a transfer the kernel took only in part. The door's
// SIGHUP and SIGTERM handlers do not restart calls, so every blocking call
// of the hosts goes through here.
#pragma once

#include <cerrno>
#include <cstddef>
#include <functional>

namespace qova::rt {

namespace platform {

// True once the BBS has asked the door to stop. A call a signal interrupted
// is made again, but not after the stop request, for that request is what
// interrupted it (a wait for a lock another node holds, a write a reader
// holds up, any call that blocked). Empty: never.
using StopCheck = std::function<bool()>;

inline bool Stopping(const StopCheck& stop) { return stop && stop(); }

// Calls call() until it fails with anything but EINTR, or an EINTR comes
// after the stop request; for calls that fail with -1 and errno. Returns
// its last result (errno as it left it).
template <class Call>
auto RetryInterrupted(Call call, const StopCheck& stop = {}) -> decltype(call()) {
  decltype(call()) result;
  do {
    result = call();
  } while (result < 0 && errno == EINTR && !Stopping(stop));
  return result;
}

// The same for calls that return their error number (0 on success).
template <class Call>
int RetryInterruptedCode(Call call, const StopCheck& stop = {}) {
  int error;
  do {
    error = call();
  } while (error == EINTR && !Stopping(stop));
  return error;
}

// Closes fd once, never again: after an interrupted close the descriptor is
// gone already (on Linux), so EINTR counts as closed. Returns 0 or the errno.
int CloseOnce(int fd);

// How a whole transfer went: the bytes moved, and the errno that stopped it
// (0 when it moved them all, or a read reached the end of the file).
struct Transfer {
  std::size_t done = 0;
  int error = 0;
};

// What a whole transfer may do beyond moving everything: stop once
// `enough` bytes have moved (a read that reached a file's known end, a
// single write), and on EAGAIN ask `again` whether to make the call once
// more (after putting the descriptor in blocking mode, say); without it
// EAGAIN ends the transfer as any error does.
struct TransferRules {
  static constexpr std::size_t kAll = static_cast<std::size_t>(-1);  // no stop short of n
  std::size_t enough = kAll;
  std::function<bool()> again;
};

// Reads until n bytes are in, the end of the file or an error.
Transfer ReadFully(int fd, void* buf, std::size_t n, const StopCheck& stop = {}, const TransferRules& rules = {});
// Writes until all n bytes are out or an error; a write that makes no
// progress (a full disk) stops it with ENOSPC.
Transfer WriteFully(int fd, const void* buf, std::size_t n, const StopCheck& stop = {},
                    const TransferRules& rules = {});

}  // namespace platform

}  // namespace qova::rt
