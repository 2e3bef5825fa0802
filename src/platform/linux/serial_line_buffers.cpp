// The serial line's buffers: handing the transmit buffer to the kernel,
// reading what the caller sent into the receive buffer through the line's
// codec, and making room.
#include "platform/linux/serial_line.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/linux/terminal_answers.h"
#include "platform/posix/interrupted_calls.h"

namespace qova::rt {

namespace platform {

void SerialDriver::Impl::MarkLost(SerialLine& l) {
  l.lost = true;
  l.txHead = l.txTail = l.unitTail = 0;  // nothing can reach the caller any more
  l.kernelPending = false;
}

void SerialDriver::Impl::Flush(SerialLine& l) {
  while (l.TxQueued() > 0 && !l.lost) {
    const uint8_t* p = l.tx.data() + l.txHead;
    std::size_t n = l.TxQueued();
    const ssize_t w = RetryInterrupted([&] {
      ++counters.writeCalls;
      return l.outKind == FdKind::kSocket ? send(l.outFd, p, n, MSG_NOSIGNAL | MSG_DONTWAIT) : write(l.outFd, p, n);
    });
    if (w > 0) {
      counters.bytesWritten += static_cast<uint64_t>(w);
      // Where the kernel's cut fell inside a unit of the line's framing,
      // the rest of that unit must go out even after a purge.
      std::size_t wrote = static_cast<std::size_t>(w);
      if (!l.codec.Plain()) {  // on a plain line every byte is a unit of its own
        if (wrote <= l.unitTail)
          l.unitTail -= wrote;
        else
          l.unitTail = l.codec.UnitTail(p + l.unitTail, n - l.unitTail, wrote - l.unitTail);
      }
      l.txHead += static_cast<std::size_t>(w);
      l.kernelPending = true;
      l.stalledSince = 0;  // the kernel took bytes: the caller is reading
      l.kernelQueued = 0;  // how many it holds is known again at its next look
      continue;
    }
    if (w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    MarkLost(l);  // EPIPE, ECONNRESET, EIO after a hang-up, ...
  }
  if (l.txHead == l.txTail) l.txHead = l.txTail = l.unitTail = 0;
}

ssize_t SerialDriver::Impl::Receive(SerialLine& l) {
  if (l.lost) return 0;
  if (l.rxHead > 0) {
    std::memmove(l.rx.data(), l.rx.data() + l.rxHead, l.rxTail - l.rxHead);
    l.rxTail -= l.rxHead;
    l.rxHead = 0;
  }
  std::size_t room = l.RxFree();
  if (room < 2) {
    // Full: leave the bytes in the kernel, but still notice a hang-up.
    pollfd p{l.inFd, static_cast<short>(l.inKind == FdKind::kSocket ? POLLRDHUP : 0), 0};
    if (poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLRDHUP))) MarkLost(l);
    errno = EAGAIN;
    return -1;
  }
  uint8_t buf[SerialDriver::kReceiveBuffer];
  std::size_t want = room - 1;  // the codec may owe one byte from before
  auto readOnce = [&] {
    ++counters.readCalls;
    if (l.inKind != FdKind::kSocket) return ::read(l.inFd, buf, want);
    return ::recv(l.inFd, buf, want, MSG_DONTWAIT);
  };
  const ssize_t r = RetryInterrupted(readOnce);
  if (r == 0) {
    MarkLost(l);  // end of file: the caller closed the line
    return r;
  }
  if (r < 0) {
    if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) MarkLost(l);  // reset, EIO of a hung-up tty
    return r;
  }
  l.typing = true;
  const std::size_t from = l.rxTail;
  if (l.codec.Plain()) {
    std::memcpy(l.rx.data() + l.rxTail, buf, static_cast<std::size_t>(r));
    l.rxTail += static_cast<std::size_t>(r);
  } else {
    std::string replies;
    l.rxTail += l.codec.Decode(buf, static_cast<std::size_t>(r), l.rx.data() + l.rxTail, l.RxFree(), replies);
    QueueReplies(l, replies);
  }
  if (l.lateReportExpected) DropLateReport(l, from);
  return r;
}

void SerialDriver::Impl::DropLateReport(SerialLine& l, std::size_t from) {
  const std::size_t n = l.rxTail - from;
  const std::size_t kept = RemoveCursorReport(l.rx.data() + from, n);
  if (kept == n) return;
  l.rxTail = from + kept;
  l.lateReportExpected = false;
}

void SerialDriver::Impl::QueueReplies(SerialLine& l, const std::string& replies) {
  if (replies.empty() || l.lost) return;
  Compact(l);
  if (l.tx.size() - l.txTail < replies.size()) return;
  std::memcpy(l.tx.data() + l.txTail, replies.data(), replies.size());
  l.txTail += replies.size();
}

void SerialDriver::Impl::Compact(SerialLine& l) {
  if (l.txHead == 0) return;
  std::memmove(l.tx.data(), l.tx.data() + l.txHead, l.TxQueued());
  l.txTail -= l.txHead;
  l.txHead = 0;
}

bool SerialDriver::Impl::MakeRoom(SerialLine& l, std::size_t n) {
  for (;;) {
    Compact(l);
    if (l.tx.size() - l.txTail >= n) return true;
    Flush(l);
    if (!l.Carrier()) return false;
    Compact(l);
    if (l.tx.size() - l.txTail >= n) return true;
    if (StopAsked()) return false;
    WaitLine(l, kLineWaitMs);
    if (!l.Carrier()) return false;
  }
}

}  // namespace platform

}  // namespace qova::rt
