/*
 * Keeps one process-wide pipe whose unread bytes hold a wake until DrainWakes takes them; before
 * OpenWakePipe succeeds, wakes are dropped.
 */
#include "platform/linux/wake_pipe.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace qova::rt {

namespace platform {
namespace {

int g_pipe[2] = {-1, -1};

}  // namespace

void OpenWakePipe() {
  if (g_pipe[0] >= 0) return;
  if (::pipe2(g_pipe, O_NONBLOCK | O_CLOEXEC) != 0) g_pipe[0] = g_pipe[1] = -1;
}

void WakeWaits() {
  if (g_pipe[1] < 0) return;
  // The interrupted code may be about to read errno.
  const int saved = errno;
  const char byte = 1;
  ssize_t ignored = ::write(g_pipe[1], &byte, 1);  // a full pipe wakes the wait as well
  (void)ignored;
  errno = saved;
}

int WakeFd() { return g_pipe[0]; }

void DrainWakes() {
  if (g_pipe[0] < 0) return;
  char buf[64];
  // A short or failed read ends the loop; a full buffer may leave more.
  while (::read(g_pipe[0], buf, sizeof buf) == static_cast<ssize_t>(sizeof buf)) {
  }
}

}  // namespace platform

}  // namespace qova::rt
