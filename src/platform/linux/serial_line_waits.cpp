// The serial line's waits and its status: waiting on the line, the
// kernel's send queue, the stall limit, the modem lines, the status word.
#include "platform/linux/serial_line.h"

#include <linux/sockios.h>
#include <poll.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <cerrno>

namespace qova::rt {

namespace platform {

SerialDriver::ReceiveWaitResult SerialDriver::Impl::ReceiveWait(int timeoutMs) {
  using Result = SerialDriver::ReceiveWaitResult;
  if (timeoutMs >= 0 && timeoutMs < kReceiveWaitMs) return Result::kNotUsed;
  SerialLine* only = nullptr;
  for (auto& lp : lines) {
    if (!lp || !lp->open || lp->lost) continue;
    if (only) return Result::kNotUsed;  // more than one line: the poll watches them all
    only = lp.get();
  }
  if (!only) return Result::kNotUsed;
  SerialLine& l = *only;
  if (!l.typing || l.inKind != FdKind::kSocket || !l.SameFd() || l.modemLines || l.TxQueued() > 0 ||
      l.RxFree() < 2 || l.lateReportExpected || StopAsked())
    return Result::kNotUsed;
  // A poll on the socket alone, then a receive that never blocks: the
  // socket is the BBS's, and none of its options is touched (a receive
  // timeout set on it would outlive a door that is killed). A signal ends
  // the poll whatever its handler asks (poll is never restarted).
  pollfd p{l.inFd, static_cast<short>(POLLIN | POLLRDHUP), 0};
  const int ready = ::poll(&p, 1, kReceiveWaitMs);
  const int error = errno;
  l.statusStreak = 0;
  l.lastRefresh = CoarseMs();  // the wait has just looked at the line
  if (ready < 0 && error == EINTR) return Result::kInterrupted;
  if (ready > 0) {
    Receive(l);  // a key, or the caller gone: news either way
    return Result::kReceived;
  }
  // The window passed without a byte: the caller paused, and the waits
  // watch everything again. A wake that was due, as a poll's timeout is.
  l.typing = false;
  CheckKernelQueue(l);
  CheckStall(l);
  return Result::kTimedOut;
}

void SerialDriver::Impl::CheckKernelQueue(SerialLine& l) {
  if (!l.kernelPending || l.TxQueued() > 0 || l.lost) return;
  int queued = 0;
  int rc;
  ++counters.queueLooks;
  if (l.outKind == FdKind::kSocket)
    rc = ioctl(l.outFd, SIOCOUTQ, &queued);
  else if (l.outKind == FdKind::kTty)
    rc = ioctl(l.outFd, TIOCOUTQ, &queued);
  else
    rc = ioctl(l.outFd, FIONREAD, &queued);  // a pipe: bytes its reader has not taken
  l.kernelPending = rc == 0 && queued > 0;
  if (queued < l.kernelQueued) l.stalledSince = 0;  // the caller took some
  l.kernelQueued = l.kernelPending ? queued : 0;
}

void SerialDriver::Impl::CheckStall(SerialLine& l) {
  if (l.lost) return;
  // Bytes handed to the kernel since its last look may have gone already:
  // only what a look found still there counts as standing still.
  if (l.TxQueued() == 0 && !(l.kernelPending && l.kernelQueued > 0)) {
    l.stalledSince = 0;
    return;
  }
  uint64_t now = CoarseMs();
  if (l.stalledSince == 0) {
    l.stalledSince = now;
  } else if (now - l.stalledSince >= stallLimitMs) {
    MarkLost(l);
  }
}

void SerialDriver::Impl::CheckModemLines(SerialLine& l) {
  if (!l.modemLines || l.lost) return;
  int bits = 0;
  if (ioctl(l.inFd, TIOCMGET, &bits) == 0) l.dcd = (bits & TIOCM_CAR) != 0;
}

void SerialDriver::Impl::Refresh(SerialLine& l, bool askKernel) {
  l.lastRefresh = CoarseMs();
  Flush(l);
  ReadIn(l);
  if (askKernel) CheckKernelQueue(l);
  CheckModemLines(l);
  CheckStall(l);
}

void SerialDriver::Impl::WaitLineFor(SerialLine& l, std::chrono::microseconds span) {
  if (l.lost) return;
  pollfd fds[2];
  nfds_t n = 0;
  short in = l.RxFree() >= 2 ? POLLIN : (l.inKind == FdKind::kSocket ? POLLRDHUP : 0);
  short out = l.TxQueued() > 0 ? POLLOUT : 0;
  if (l.SameFd()) {
    fds[n++] = pollfd{l.inFd, static_cast<short>(in | out), 0};
  } else {
    fds[n++] = pollfd{l.inFd, in, 0};
    if (out) fds[n++] = pollfd{l.outFd, out, 0};
  }
  const timespec timeout{static_cast<time_t>(span.count() / 1000000), static_cast<long>(span.count() % 1000000) * 1000};
  int rc = ppoll(fds, n, &timeout, nullptr);
  if (rc > 0 && !(in & POLLIN) && (fds[0].revents & (POLLHUP | POLLERR | POLLRDHUP))) MarkLost(l);
  Refresh(l);
}

std::chrono::microseconds SerialDriver::Impl::NextSentLook(SerialLine& l) {
  const std::chrono::microseconds look = l.sentLook;
  l.sentLook = std::min(l.sentLook * 2, kLongestSentLook);
  return look;
}

void SerialDriver::Impl::Drain(SerialLine& l, int ms, bool throughKernel) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point until = Clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    Flush(l);
    if (throughKernel) CheckKernelQueue(l);
    if (l.TxQueued() == 0 && !(throughKernel && l.kernelPending)) return;
    const Clock::time_point now = Clock::now();
    if (!l.Carrier() || StopAsked() || now >= until) return;
    const auto left = std::chrono::ceil<std::chrono::microseconds>(until - now);
    const std::chrono::microseconds step =
        l.TxQueued() > 0 ? std::chrono::microseconds(kLineWaitMs * 1000) : NextSentLook(l);
    WaitLineFor(l, std::min(step, left));
  }
}

uint16_t SerialDriver::Impl::StatusWord(uint16_t port, bool askKernel) {
  SerialLine* l = OpenLine(port);
  if (!l) return 0;
  if (++l->statusStreak > kStatusStreakBeforeWait) {
    WaitLine(*l, kStatusWaitMs);
    if (askKernel) CheckKernelQueue(*l);
  } else if (!l->afterSend || ++l->clockSkipped >= kClockSkipsWhileSending) {
    // The carrier test before each character sent needs no fresh look at
    // the line: a full buffer flushes by itself. The clock is asked only
    // now and then while sending, and on every other status read.
    l->clockSkipped = 0;
    if (CoarseMs() - l->lastRefresh >= kRefreshMs) Refresh(*l, askKernel);
  }
  l->afterSend = false;
  uint16_t s = 0;
  if (l->Carrier()) s |= kStatusCarrier;
  if (l->rxTail > l->rxHead) s |= kStatusDataReady;
  if (askKernel && l->TxQueued() == 0 && !l->kernelPending) s |= kStatusTxEmpty;
  if (askKernel) l->awaitingSentSince = (s & (kStatusCarrier | kStatusTxEmpty)) == kStatusCarrier ? CoarseMs() : 0;
  return s;
}

}  // namespace platform

}  // namespace qova::rt
