// The host serial driver over sockets, terminals and pipes.
//
// Each open port is a Line: one descriptor to read and one to write (the
// same one except for stdio), fixed transmit and receive buffers, and the
// codec of the line's options. Nothing here grows with what the caller
// sends: when the receive buffer is full the driver stops reading and the
// kernel holds the rest; telnet answers that find no room in the transmit
// buffer are dropped whole.
#include "platform/linux/serial_driver.h"

#include <fcntl.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/host.h"
#include "platform/linux/inherited_descriptors.h"
#include "platform/linux/terminal_answers.h"
#include "platform/linux/terminal_probe.h"
#include "platform/posix/interrupted_calls.h"

namespace qova::rt {

namespace platform {

namespace {

enum class Kind { kSocket, kTty, kOther, kClosed };

Kind KindOf(int fd) {
  struct stat st {};
  if (fstat(fd, &st) != 0 && errno == EBADF) return Kind::kClosed;
  if (S_ISSOCK(st.st_mode)) return Kind::kSocket;
  if (isatty(fd)) return Kind::kTty;
  return Kind::kOther;
}

// Milliseconds of the coarse monotonic clock: read without entering the
// kernel and cheap enough to ask on every status read.
uint64_t CoarseMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000 + static_cast<uint64_t>(ts.tv_nsec) / 1000000;
}

// How often the status is brought up to date from the line at most.
constexpr uint64_t kRefreshMs = 2;
// Status reads in a row, with nothing else asked of the driver, after which
// the door is taken to be waiting on the status and each read waits a little.
constexpr int kStatusStreakBeforeWait = 32;
constexpr int kStatusWaitMs = 5;
// Status reads right after a Send that skip the clock, at most, in a row.
constexpr int kClockSkipsWhileSending = 64;
// One wait of Send or Receive (about a tick); they loop while carrier.
constexpr int kLineWaitMs = 55;
// How long the wait of a typing caller on the line alone lasts
// before the door goes back to watching everything in one poll: the gap
// between keys of a typist, and at most how late a stop request that came
// just before the receive, or a sysop's seat that connects, is seen.
constexpr int kReceiveWaitMs = 500;
// How long deinitialising tries to hand the queued output on.
constexpr int kDeinitDrainMs = 1000;
// How long a hang-up waits for what the door already sent to reach the
// caller before the line drops anyway (a caller who does not read).
constexpr int kHangUpDrainMs = 3000;
// Bytes only the kernel still holds give no event when they leave: a wait
// for them looks again after a sleep that starts here and doubles on each
// look (up to a tick), so a caller who reads at once is seen to have
// everything within a fraction of a millisecond, and a slow one costs a
// look a tick. It starts short again once the door sends more.
constexpr std::chrono::microseconds kFirstSentLook{100};
constexpr std::chrono::microseconds kLongestSentLook{kLineWaitMs * 1000};

bool AllDigits(const std::string& s) {
  if (s.empty() || s.size() > 9) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

}  // namespace

bool ParseSerialMapping(const std::string& text, SerialMapping* out, std::string* why) {
  auto fail = [why](const std::string& what) {
    if (why) *why = what;
    return false;
  };
  SerialMapping m;
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    std::size_t comma = text.find(',', start);
    parts.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  const std::string& transport = parts[0];
  if (transport == "stdio") {
    m.transport = SerialMapping::Transport::kStdio;
  } else if (transport.rfind("fd:", 0) == 0) {
    std::string digits = transport.substr(3);
    if (!AllDigits(digits)) return fail("\"" + digits + "\" after fd: is not a descriptor number");
    m.transport = SerialMapping::Transport::kFd;
    m.fd = std::atoi(digits.c_str());
  } else if (!transport.empty() && transport[0] == '/') {
    m.transport = SerialMapping::Transport::kDevice;
    m.path = transport;
  } else if (transport == "telnet" || transport == "utf8" || transport == "auto") {
    // Options alone apply to the descriptor a DOOR32.SYS names; the door
    // maps the port to it before it gets here, so here there is none.
    return fail("options only, and no DOOR32.SYS names the line's descriptor (give fd:N, stdio or a device path first)");
  } else {
    return fail("\"" + transport + "\" is none of fd:N, stdio or a device path");
  }
  for (std::size_t i = 1; i < parts.size(); ++i) {
    if (parts[i] == "telnet")
      m.options.telnet = true;
    else if (parts[i] == "utf8")
      m.options.utf8 = true;
    else if (parts[i] == "auto")
      m.options.findTerminal = true;
    else
      return fail("unknown option \"" + parts[i] + "\" (telnet, utf8, auto)");
  }
  if (m.options.utf8 && m.options.findTerminal)
    return fail("utf8 and auto together: auto finds out whether the caller's terminal is UTF-8");
  *out = m;
  return true;
}

namespace {

// Port's DOOR_COM value taken apart; false, with the line for the sysop, when unset or malformed.
bool ReadMapping(uint16_t port, const std::string& mapping, SerialMapping* m, std::string* failure) {
  const std::string name = "DOOR_COM" + std::to_string(port + 1);
  if (mapping.empty()) {
    *failure = name + " is not set: it says how COM" + std::to_string(port + 1) +
               " reaches the caller (fd:N, stdio or a device path)";
    return false;
  }
  std::string why;
  if (!ParseSerialMapping(mapping, m, &why)) {
    *failure = name + "=" + mapping + ": " + why;
    return false;
  }
  return true;
}

// Why the descriptors a mapping inherits cannot be the line, without taking
// them; "" when they can (a device is opened, not inherited: always "").
std::string InheritedRefusal(const SerialMapping& m) {
  switch (m.transport) {
    case SerialMapping::Transport::kFd:
      if (!WasInherited(m.fd)) return "descriptor " + std::to_string(m.fd) + " is not open (the BBS did not pass it on)";
      break;
    case SerialMapping::Transport::kStdio:
      if (!WasInherited(0) || !WasInherited(1)) return "standard input or output is not open";
      break;
    case SerialMapping::Transport::kDevice:
      break;
  }
  return {};
}

}  // namespace

DescriptorKind InheritedDescriptorKind(int fd) {
  if (!WasInherited(fd)) return DescriptorKind::kNotOpen;
  switch (KindOf(fd)) {
    case Kind::kSocket: return DescriptorKind::kSocket;
    case Kind::kTty: return DescriptorKind::kTerminal;
    case Kind::kClosed: return DescriptorKind::kNotOpen;
    case Kind::kOther: break;
  }
  return DescriptorKind::kOther;
}

struct Line {
  explicit Line(const SerialMapping& m) : mapping(m), codec(m.options) {}

  SerialMapping mapping;
  LineCodec codec;
  int inFd = -1, outFd = -1;
  Kind inKind = Kind::kOther, outKind = Kind::kOther;
  bool ownsFd = false;      // a device the driver opened itself
  bool open = false;        // initialised (between Init and Deinit)
  bool lost = false;        // the caller is gone (or hung up by the door)
  bool modemLines = false;  // a tty whose DCD can be read
  bool dcd = true;
  bool kernelPending = false;  // bytes handed to the kernel may not have left it
  // Descriptor flags and terminal settings to give back at Deinit.
  int inFlags = -1, outFlags = -1;
  bool haveTermios = false;
  termios savedTermios{};

  std::array<uint8_t, SerialDriver::kTransmitBuffer> tx{};
  std::size_t txHead = 0, txTail = 0;
  std::size_t unitTail = 0;  // bytes from txHead on that finish a unit partly sent
  std::array<uint8_t, SerialDriver::kReceiveBuffer> rx{};
  std::size_t rxHead = 0, rxTail = 0;

  uint64_t lastRefresh = 0;
  // A caller whose terminal takes no byte for the stall limit is gone.
  uint64_t stalledSince = 0;      // 0 = output moving, or none waiting
  int kernelQueued = 0;           // bytes the kernel held at its last look since the last send
  int statusStreak = 0;
  bool afterSend = false;  // the last call was Send
  int clockSkipped = 0;    // status reads after a Send that did not look at the clock
  // Looking for the end of the bytes the kernel holds: the next sleep
  // before a look, and when a status read last wanted the transmit buffer
  // empty and did not find it so (0: none since). A door that waits on it
  // reads the status after every wake, so only a recent one counts: its
  // waits then look soon.
  std::chrono::microseconds sentLook = kFirstSentLook;
  uint64_t awaitingSentSince = 0;
  bool AwaitingSent(uint64_t now) const {
    return awaitingSentSince != 0 && now - awaitingSentSince <= 2 * static_cast<uint64_t>(kLineWaitMs);
  }
  // The terminal probe asked for a cursor report and none came: one that
  // arrives late is taken off the line, never read as keys.
  bool lateReportExpected = false;
  // The wait on the line alone (ReceiveWait): whether the caller has sent
  // something since the last such wait that found nothing.
  bool typing = false;

  bool Carrier() const { return !lost && (!modemLines || dcd); }
  std::size_t TxQueued() const { return txTail - txHead; }
  std::size_t RxFree() const { return rx.size() - (rxTail - rxHead); }
  bool SameFd() const { return inFd == outFd; }
};

struct SerialDriver::Impl {
  std::vector<std::string> mappings;
  std::array<std::unique_ptr<Line>, kSerialPorts> lines;
  std::array<std::string, kSerialPorts> initFailures;
  std::function<bool()> stopCheck;
  uint64_t stallLimitMs = SerialDriver::kStallLimitMs;
  SerialCounters counters;

  Line* OpenLine(uint16_t port) {
    if (port >= kSerialPorts) return nullptr;
    Line* l = lines[port].get();
    return l && l->open ? l : nullptr;
  }
  bool StopAsked() const { return stopCheck && stopCheck(); }

  // ---- Moving bytes ----------------------------------------------------------

  void MarkLost(Line& l) {
    l.lost = true;
    l.txHead = l.txTail = l.unitTail = 0;  // nothing can reach the caller any more
    l.kernelPending = false;
  }

  // Hands as much of the transmit buffer to the kernel as it takes now.
  void Flush(Line& l) {
    while (l.TxQueued() > 0 && !l.lost) {
      const uint8_t* p = l.tx.data() + l.txHead;
      std::size_t n = l.TxQueued();
      const ssize_t w = RetryInterrupted([&] {
        ++counters.writeCalls;
        return l.outKind == Kind::kSocket ? send(l.outFd, p, n, MSG_NOSIGNAL | MSG_DONTWAIT) : write(l.outFd, p, n);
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

  // Reads what has arrived, as far as the receive buffer has room.
  void ReadIn(Line& l) { Receive(l); }

  // One read of what the caller sent into the receive buffer, never
  // waiting. Returns the read's result (errno as it left it).
  ssize_t Receive(Line& l) {
    if (l.lost) return 0;
    if (l.rxHead > 0) {
      std::memmove(l.rx.data(), l.rx.data() + l.rxHead, l.rxTail - l.rxHead);
      l.rxTail -= l.rxHead;
      l.rxHead = 0;
    }
    std::size_t room = l.RxFree();
    if (room < 2) {
      // Full: leave the bytes in the kernel, but still notice a hang-up.
      pollfd p{l.inFd, static_cast<short>(l.inKind == Kind::kSocket ? POLLRDHUP : 0), 0};
      if (poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLRDHUP))) MarkLost(l);
      errno = EAGAIN;
      return -1;
    }
    uint8_t buf[SerialDriver::kReceiveBuffer];
    std::size_t want = room - 1;  // the codec may owe one byte from before
    auto readOnce = [&] {
      ++counters.readCalls;
      if (l.inKind != Kind::kSocket) return ::read(l.inFd, buf, want);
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

  SerialDriver::ReceiveWaitResult ReceiveWait(int timeoutMs) {
    using Result = SerialDriver::ReceiveWaitResult;
    if (timeoutMs >= 0 && timeoutMs < kReceiveWaitMs) return Result::kNotUsed;
    Line* only = nullptr;
    for (auto& lp : lines) {
      if (!lp || !lp->open || lp->lost) continue;
      if (only) return Result::kNotUsed;  // more than one line: the poll watches them all
      only = lp.get();
    }
    if (!only) return Result::kNotUsed;
    Line& l = *only;
    if (!l.typing || l.inKind != Kind::kSocket || !l.SameFd() || l.modemLines || l.TxQueued() > 0 ||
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

  // A late cursor report comes in one piece: looked for in each read.
  static void DropLateReport(Line& l, std::size_t from) {
    const std::size_t n = l.rxTail - from;
    const std::size_t kept = RemoveCursorReport(l.rx.data() + from, n);
    if (kept == n) return;
    l.rxTail = from + kept;
    l.lateReportExpected = false;
  }

  // Telnet answers go out whole or not at all, so the stream stays well formed.
  void QueueReplies(Line& l, const std::string& replies) {
    if (replies.empty() || l.lost) return;
    Compact(l);
    if (l.tx.size() - l.txTail < replies.size()) return;
    std::memcpy(l.tx.data() + l.txTail, replies.data(), replies.size());
    l.txTail += replies.size();
  }

  void Compact(Line& l) {
    if (l.txHead == 0) return;
    std::memmove(l.tx.data(), l.tx.data() + l.txHead, l.TxQueued());
    l.txTail -= l.txHead;
    l.txHead = 0;
  }

  // Whether the kernel still holds bytes for the caller.
  void CheckKernelQueue(Line& l) {
    if (!l.kernelPending || l.TxQueued() > 0 || l.lost) return;
    int queued = 0;
    int rc;
    ++counters.queueLooks;
    if (l.outKind == Kind::kSocket)
      rc = ioctl(l.outFd, SIOCOUTQ, &queued);
    else if (l.outKind == Kind::kTty)
      rc = ioctl(l.outFd, TIOCOUTQ, &queued);
    else
      rc = ioctl(l.outFd, FIONREAD, &queued);  // a pipe: bytes its reader has not taken
    l.kernelPending = rc == 0 && queued > 0;
    if (queued < l.kernelQueued) l.stalledSince = 0;  // the caller took some
    l.kernelQueued = l.kernelPending ? queued : 0;
  }

  // Output that has not moved for the stall limit: the caller's side takes
  // nothing any more (a dead peer, a terminal that stopped reading), and the
  // line counts as lost, so no wait of the door can last for ever.
  void CheckStall(Line& l) {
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

  void CheckModemLines(Line& l) {
    if (!l.modemLines || l.lost) return;
    int bits = 0;
    if (ioctl(l.inFd, TIOCMGET, &bits) == 0) l.dcd = (bits & TIOCM_CAR) != 0;
  }

  // Brings the line up to date: out, in, modem lines, and the kernel's
  // send queue when the door asks whether everything has gone.
  void Refresh(Line& l, bool askKernel = false) {
    l.lastRefresh = CoarseMs();
    Flush(l);
    ReadIn(l);
    if (askKernel) CheckKernelQueue(l);
    CheckModemLines(l);
    CheckStall(l);
  }

  // Waits up to ms for something that changes the line's state: input
  // (while there is room for it), room to write (while bytes are queued), a
  // hang-up. Then brings the line up to date.
  void WaitLine(Line& l, int ms) { WaitLineFor(l, std::chrono::milliseconds(ms)); }
  void WaitLineFor(Line& l, std::chrono::microseconds span) {
    if (l.lost) return;
    pollfd fds[2];
    nfds_t n = 0;
    short in = l.RxFree() >= 2 ? POLLIN : (l.inKind == Kind::kSocket ? POLLRDHUP : 0);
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

  // The next sleep before looking whether the kernel still holds bytes
  // (and the one after it, twice as long).
  static std::chrono::microseconds NextSentLook(Line& l) {
    const std::chrono::microseconds look = l.sentLook;
    l.sentLook = std::min(l.sentLook * 2, kLongestSentLook);
    return look;
  }

  // Hands the queued output on for up to ms, while the caller is there and
  // the door has not been told to stop; throughKernel also waits until the
  // kernel has passed everything on (the caller took it). Room to write
  // wakes the wait while the buffer holds bytes; what only the kernel holds
  // is looked at again after the growing sleep.
  void Drain(Line& l, int ms, bool throughKernel) {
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

  // Makes room for n bytes in the transmit buffer; false when the carrier
  // went (or the door was told to stop) while waiting.
  bool MakeRoom(Line& l, std::size_t n) {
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

  // The status word; askKernel: the transmit-empty bit is wanted, so the
  // kernel is asked (on a refresh) whether the caller has taken everything.
  uint16_t StatusWord(uint16_t port, bool askKernel) {
    Line* l = OpenLine(port);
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

  // ---- Opening and closing ------------------------------------------------------

  static void MakeRaw(Line& l) {
    if (l.inKind != Kind::kTty) return;
    termios t{};
    if (tcgetattr(l.inFd, &t) != 0) return;
    if (!l.haveTermios) {
      l.savedTermios = t;
      l.haveTermios = true;
    }
    // Raw 8N1; the speed and flow control stay as the BBS set them.
    cfmakeraw(&t);
    t.c_cflag &= ~(CSTOPB | PARENB);
    t.c_cflag |= CS8 | CREAD;
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    tcsetattr(l.inFd, TCSANOW, &t);
    int bits = 0;
    l.modemLines = ioctl(l.inFd, TIOCMGET, &bits) == 0;
    l.dcd = !l.modemLines || (bits & TIOCM_CAR) != 0;
  }

  // Sockets are used with per-call non-blocking flags; other descriptors
  // are switched to non-blocking while the door has the line.
  static void SetNonBlocking(int fd, Kind kind, int* saved) {
    if (kind == Kind::kSocket) return;
    int flags = fcntl(fd, F_GETFL);
    if (flags < 0) return;
    if (*saved < 0) *saved = flags;
    fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  }
  static void RestoreFlags(int fd, int* saved) {
    if (*saved >= 0) fcntl(fd, F_SETFL, *saved);
    *saved = -1;
  }

  // Takes the line's descriptors; false, with the reason in *why, when they
  // are not there.
  bool Attach(Line& l, std::string* why) {
    const SerialMapping& m = l.mapping;
    switch (m.transport) {
      case SerialMapping::Transport::kFd:
        l.inFd = l.outFd = m.fd;
        break;
      case SerialMapping::Transport::kStdio:
        l.inFd = 0;
        l.outFd = 1;
        break;
      case SerialMapping::Transport::kDevice:
        if (l.inFd < 0) {
          int fd = ::open(m.path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
          if (fd < 0) {
            *why = "cannot open " + m.path + ": " + std::strerror(errno);
            return false;
          }
          l.inFd = l.outFd = fd;
          l.ownsFd = true;
        }
        break;
    }
    l.inKind = KindOf(l.inFd);
    l.outKind = l.SameFd() ? l.inKind : KindOf(l.outFd);
    if (!l.ownsFd && (NotTheBoards(l.inFd) || NotTheBoards(l.outFd))) l.inKind = l.outKind = Kind::kClosed;
    if (l.inKind == Kind::kClosed || l.outKind == Kind::kClosed) {
      // An inherited descriptor the BBS did not pass on: not taken.
      *why = InheritedRefusal(m);
      l.inFd = l.outFd = -1;
      return false;
    }
    SetNonBlocking(l.inFd, l.inKind, &l.inFlags);
    if (!l.SameFd()) SetNonBlocking(l.outFd, l.outKind, &l.outFlags);
    if (l.outKind == Kind::kSocket) SendAtOnce(l.outFd);
    MakeRaw(l);
    return true;
  }

  // The driver already hands the kernel whole buffers; on a TCP line the
  // kernel must not hold the second of two sends back until the caller
  // acknowledges the first (a title screen would wait ~40 ms for that).
  static void SendAtOnce(int fd) {
    int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);  // fails harmlessly on non-TCP sockets
  }

  void Detach(Line& l) {
    if (l.haveTermios) {
      tcsetattr(l.inFd, TCSADRAIN, &l.savedTermios);
      l.haveTermios = false;
    }
    RestoreFlags(l.inFd, &l.inFlags);
    if (!l.SameFd()) RestoreFlags(l.outFd, &l.outFlags);
  }
};

SerialDriver::SerialDriver() : impl_(std::make_unique<Impl>()) {
  for (uint16_t n = 0; n < kSerialPorts; ++n) {
    std::string name = "DOOR_COM" + std::to_string(n + 1);
    const char* v = std::getenv(name.c_str());
    impl_->mappings.push_back(v ? v : "");
  }
}

SerialDriver::SerialDriver(std::vector<std::string> mappings) : impl_(std::make_unique<Impl>()) {
  mappings.resize(kSerialPorts);
  impl_->mappings = std::move(mappings);
}

SerialDriver::~SerialDriver() {
  for (auto& l : impl_->lines) {
    if (!l) continue;
    if (l->open) Deinit(static_cast<uint16_t>(&l - impl_->lines.data()));
    if (l->ownsFd) close(l->inFd);
  }
}

void SerialDriver::SetMapping(uint16_t port, std::string mapping) {
  if (port < kSerialPorts) impl_->mappings[port] = std::move(mapping);
}

namespace {

std::string DescribeDescriptor(int fd) {
  const std::string what = "descriptor " + std::to_string(fd);
  switch (InheritedDescriptorKind(fd)) {
    case DescriptorKind::kSocket: return "the socket on " + what;
    case DescriptorKind::kTerminal: return "the terminal on " + what;
    case DescriptorKind::kNotOpen: case DescriptorKind::kOther: break;
  }
  return what;
}

}  // namespace

std::string SerialDriver::Describe(uint16_t port, bool* usable) const {
  *usable = false;
  if (port >= kSerialPorts) return InitFailure(port);
  const std::string com = "COM" + std::to_string(port + 1);
  const std::string& mapping = impl_->mappings[port];
  SerialMapping m;
  std::string failure;
  if (!ReadMapping(port, mapping, &m, &failure)) return com + ": " + failure;
  if (std::string why = InheritedRefusal(m); !why.empty())
    return com + ": DOOR_COM" + std::to_string(port + 1) + "=" + mapping + ": " + why;
  std::string how;
  switch (m.transport) {
    case SerialMapping::Transport::kFd: how = DescribeDescriptor(m.fd); break;
    case SerialMapping::Transport::kStdio: how = "standard input and output"; break;
    case SerialMapping::Transport::kDevice:
      // Opened only when the door takes the line: here only whether it could be.
      if (::access(m.path.c_str(), R_OK | W_OK) != 0)
        return com + ": DOOR_COM" + std::to_string(port + 1) + "=" + mapping + ": " + m.path +
               " cannot be opened: " + std::strerror(errno);
      how = m.path;
      break;
  }
  *usable = true;
  if (m.options.telnet) how += ", telnet";
  if (m.options.utf8) how += ", UTF-8";
  if (m.options.findTerminal) how += ", auto";
  return com + ": " + how;
}

uint16_t SerialDriver::Init(uint16_t port) {
  if (port >= kSerialPorts) return 0;
  auto& slot = impl_->lines[port];
  if (slot && slot->open) return kFossilSignature;
  std::string& failure = impl_->initFailures[port];
  failure.clear();
  const std::string name = "DOOR_COM" + std::to_string(port + 1);
  const std::string& mapping = impl_->mappings[port];
  SerialMapping m;
  std::string why;
  if (!ReadMapping(port, mapping, &m, &failure)) return 0;
  // The line object outlives Deinit (a device stays open, so a child
  // program in between never hangs the caller up); a changed mapping
  // starts afresh.
  if (!slot || slot->mapping.transport != m.transport || slot->mapping.fd != m.fd ||
      slot->mapping.path != m.path || slot->mapping.options.telnet != m.options.telnet ||
      slot->mapping.options.utf8 != m.options.utf8 ||
      slot->mapping.options.findTerminal != m.options.findTerminal) {
    if (slot && slot->ownsFd) close(slot->inFd);
    slot = std::make_unique<Line>(m);
  }
  if (!impl_->Attach(*slot, &why)) {
    failure = name + "=" + mapping + ": " + why;
    return 0;
  }
  slot->open = true;
  slot->statusStreak = 0;
  // The first status read looks at the line (input, a hang-up, DCD): no
  // look of its own here.
  slot->afterSend = false;
  slot->lastRefresh = 0;
  return kFossilSignature;
}

std::string SerialDriver::InitFailure(uint16_t port) const {
  if (port >= kSerialPorts) return "COM" + std::to_string(port + 1) + ": the door has COM1 to COM8 only";
  return impl_->initFailures[port];
}

void SerialDriver::Deinit(uint16_t port) {
  Line* l = impl_->OpenLine(port);
  if (!l) return;
  // Hand on what is still queued, for a while, as long as the caller is there.
  impl_->Drain(*l, kDeinitDrainMs, false);
  impl_->Detach(*l);
  l->open = false;
}

uint16_t SerialDriver::Status(uint16_t port) { return impl_->StatusWord(port, true); }

void SerialDriver::WaitSent(uint16_t port, unsigned ms) {
  Line* l = impl_->OpenLine(port);
  if (!l) return;
  l->statusStreak = 0;
  impl_->Drain(*l, static_cast<int>(ms), true);
  l->lastRefresh = CoarseMs();  // the wait has just looked at the line
}

uint16_t SerialDriver::LineStatus(uint16_t port) { return impl_->StatusWord(port, false); }

void SerialDriver::Send(uint16_t port, uint8_t b) {
  Line* l = impl_->OpenLine(port);
  if (!l) return;
  l->statusStreak = 0;
  l->afterSend = true;
  l->sentLook = kFirstSentLook;
  if (!l->Carrier()) return;
  if (l->codec.Plain()) {
    if (l->txTail == l->tx.size() && !impl_->MakeRoom(*l, 1)) return;
    l->tx[l->txTail++] = b;
    return;
  }
  uint8_t enc[LineCodec::kMaxEncoded];
  std::size_t n = l->codec.Encode(b, enc);
  if (l->tx.size() - l->txTail < n && !impl_->MakeRoom(*l, n)) return;
  std::memcpy(l->tx.data() + l->txTail, enc, n);
  l->txTail += n;
}

std::size_t SerialDriver::SendBlock(uint16_t port, const uint8_t* bytes, std::size_t n) {
  Line* l = impl_->OpenLine(port);
  if (!l) return 0;
  l->statusStreak = 0;
  l->afterSend = true;
  l->sentLook = kFirstSentLook;
  if (!l->codec.Plain()) {
    // Encoded straight into the transmit buffer, as many whole units as
    // fit each time; room is made once fewer than a unit's bytes are free.
    std::size_t taken = 0;
    while (taken < n && l->Carrier()) {
      if (l->tx.size() - l->txTail < LineCodec::kMaxEncoded && !impl_->MakeRoom(*l, LineCodec::kMaxEncoded))
        return l->Carrier() ? n : taken;  // a stop request: the rest dropped, as Send drops a byte
      std::size_t written = 0;
      taken += l->codec.EncodeRun(bytes + taken, n - taken, l->tx.data() + l->txTail, l->tx.size() - l->txTail,
                                  &written);
      l->txTail += written;
    }
    return taken;
  }
  if (l->tx.size() - l->txTail >= n && l->Carrier()) {
    // Room for the whole run, the common case: one copy.
    std::memcpy(l->tx.data() + l->txTail, bytes, n);
    l->txTail += n;
    return n;
  }
  std::size_t taken = 0;
  while (taken < n && l->Carrier()) {
    if (l->txTail == l->tx.size() && !impl_->MakeRoom(*l, 1)) break;
    const std::size_t run = std::min(n - taken, l->tx.size() - l->txTail);
    std::memcpy(l->tx.data() + l->txTail, bytes + taken, run);
    l->txTail += run;
    taken += run;
  }
  return taken;
}

uint8_t SerialDriver::Receive(uint16_t port) {
  Line* l = impl_->OpenLine(port);
  if (!l) return 0;
  l->statusStreak = 0;
  for (;;) {
    if (l->rxTail > l->rxHead) return l->rx[l->rxHead++];
    impl_->Refresh(*l);
    if (l->rxTail > l->rxHead) continue;
    if (!l->Carrier() || impl_->StopAsked()) return 0;
    impl_->WaitLine(*l, kLineWaitMs);
  }
}

void SerialDriver::Purge(uint16_t port) {
  Line* l = impl_->OpenLine(port);
  if (!l) return;
  l->statusStreak = 0;
  // Drop what is queued, except the rest of a unit already partly sent.
  l->txTail = l->txHead + std::min(l->unitTail, l->TxQueued());
  if (l->txHead == l->txTail) l->txHead = l->txTail = 0;
  if (l->outKind == Kind::kTty && tcflush(l->outFd, TCOFLUSH) == 0) l->kernelPending = false;
}

void SerialDriver::Break(uint16_t port, bool on) {
  Line* l = impl_->OpenLine(port);
  if (!l) return;
  l->statusStreak = 0;
  if (l->outKind == Kind::kTty) ioctl(l->outFd, on ? TIOCSBRK : TIOCCBRK);
}

void SerialDriver::Dtr(uint16_t port, bool raise) {
  Line* l = impl_->OpenLine(port);
  if (!l) return;
  l->statusStreak = 0;
  // Lowering DTR is no purge: what the door already handed over reaches the
  // caller first, within a bound, before the line drops.
  if (!raise) impl_->Drain(*l, kHangUpDrainMs, true);
  if (l->modemLines) {
    // A modem hangs up when DTR drops; DCD then tells the door it did.
    int bits = TIOCM_DTR;
    ioctl(l->inFd, raise ? TIOCMBIS : TIOCMBIC, &bits);
    return;
  }
  if (raise || l->lost) return;
  // No modem lines: hang up by shutting the connection down, so the
  // caller's side sees the end at once. A pseudo-terminal or a pipe cannot
  // be shut down from here; the door stops using it and the caller sees the
  // end when the door's descriptors close.
  if (l->inKind == Kind::kSocket) shutdown(l->inFd, SHUT_RDWR);
  if (!l->SameFd() && l->outKind == Kind::kSocket) shutdown(l->outFd, SHUT_RDWR);
  impl_->MarkLost(*l);
}

void SerialDriver::AddPollFds(std::vector<pollfd>& fds) const {
  for (const auto& l : impl_->lines) {
    if (!l || !l->open || l->lost) continue;  // a gone line would wake the poll for ever
    short in = l->RxFree() >= 2 ? POLLIN : (l->inKind == Kind::kSocket ? POLLRDHUP : 0);
    short out = l->TxQueued() > 0 ? POLLOUT : 0;
    if (l->SameFd()) {
      fds.push_back(pollfd{l->inFd, static_cast<short>(in | out), 0});
    } else {
      fds.push_back(pollfd{l->inFd, in, 0});
      if (out) fds.push_back(pollfd{l->outFd, out, 0});
    }
  }
}

SerialDriver::ReceiveWaitResult SerialDriver::ReceiveWait(int timeoutMs) { return impl_->ReceiveWait(timeoutMs); }

void SerialDriver::Pump() {
  for (auto& l : impl_->lines) {
    if (!l || !l->open) continue;
    l->statusStreak = 0;
    impl_->Refresh(*l);
  }
}

int SerialDriver::BeforeWait() {
  int longest = -1;
  auto atMost = [&longest](int ms) { longest = longest < 0 ? ms : std::min(longest, ms); };
  for (auto& l : impl_->lines) {
    if (!l || !l->open || l->lost) continue;
    impl_->Flush(*l);  // what the door queued goes out before it sleeps
    // A line that went with that flush is news for the door now.
    if (l->lost) return 0;
    // Output the kernel will not take, and modem lines (whose DCD no wait
    // sees change), are looked at every tick, as the stall limit and the
    // carrier need.
    if (l->TxQueued() > 0 || l->modemLines) atMost(kLineWaitMs);
    // A door waiting for the caller to take the last bytes is woken to
    // look at the kernel's queue soon, then less and less often.
    if (l->TxQueued() == 0 && l->kernelPending && l->AwaitingSent(CoarseMs()))
      atMost(static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(Impl::NextSentLook(*l)).count()));
  }
  return longest;
}

namespace {

short EventsOf(const std::vector<pollfd>& fds, int fd) {
  short events = 0;
  for (const pollfd& p : fds)
    if (p.fd == fd) events = static_cast<short>(events | p.revents);
  return events;
}

}  // namespace

void SerialDriver::AfterWait(const std::vector<pollfd>& fds, bool timedOut) {
  for (auto& lp : impl_->lines) {
    if (!lp || !lp->open) continue;
    Line& l = *lp;
    l.statusStreak = 0;
    if (!l.lost) {
      const short in = EventsOf(fds, l.inFd);
      const short out = l.SameFd() ? in : EventsOf(fds, l.outFd);
      constexpr short kGone = POLLHUP | POLLERR | POLLRDHUP;
      // A receive buffer too full to read from still sees the hang-up.
      if ((in & kGone) && l.RxFree() < 2) impl_->MarkLost(l);
      if (in & (POLLIN | kGone)) impl_->ReadIn(l);
      if (out & (POLLOUT | POLLHUP | POLLERR)) impl_->Flush(l);
      // A wake that was due anyway asks the kernel whether the last bytes
      // have gone, so output standing still is noticed by the stall limit.
      if (timedOut) impl_->CheckKernelQueue(l);
      impl_->CheckModemLines(l);
      impl_->CheckStall(l);
    }
    // The wait has just looked at the line: the next status reads need not.
    l.lastRefresh = CoarseMs();
  }
}

namespace {

// The terminal probe's view of an open line: raw bytes out, door bytes in.
class LineUnderProbe : public ProbeLine {
 public:
  LineUnderProbe(SerialDriver::Impl& driver, Line& line) : driver_(driver), line_(line) {}

  bool AskTelnet() override {
    if (!line_.mapping.options.telnet) return false;
    Write(line_.codec.AskTerminal());
    return true;
  }
  void Write(const std::string& bytes) override {
    if (bytes.empty() || !driver_.MakeRoom(line_, bytes.size())) return;
    std::memcpy(line_.tx.data() + line_.txTail, bytes.data(), bytes.size());
    line_.txTail += bytes.size();
    driver_.Flush(line_);
  }
  bool Wait(int ms) override {
    if (!line_.Carrier() || driver_.StopAsked()) return false;
    driver_.WaitLine(line_, ms);
    return line_.Carrier() && !driver_.StopAsked();
  }
  std::size_t Received() override {
    driver_.ReadIn(line_);
    return line_.rxTail - line_.rxHead;
  }
  std::string TakeReceivedAfter(std::size_t keep) override {
    const std::size_t waiting = Received();  // reads in first, which may move the bytes down
    const std::size_t from = line_.rxHead + std::min(keep, waiting);
    std::string got(line_.rx.begin() + static_cast<std::ptrdiff_t>(from),
                    line_.rx.begin() + static_cast<std::ptrdiff_t>(line_.rxTail));
    line_.rxTail = from;
    return got;
  }
  const TelnetTerminalAnswers& Answers() const override { return line_.codec.TerminalAnswers(); }
  uint64_t NowMs() const override { return CoarseMs(); }

 private:
  SerialDriver::Impl& driver_;
  Line& line_;
};

}  // namespace

CallerTerminal SerialDriver::FindTerminal(uint16_t port, CallerEmulation emulation) {
  Line* l = impl_->OpenLine(port);
  if (!l || !l->mapping.options.findTerminal) return CallerTerminal{};
  l->statusStreak = 0;
  LineUnderProbe line(*impl_, *l);
  const ProbeOutcome outcome = TerminalProbe::Run(line, emulation);
  l->codec.SetUtf8(outcome.terminal.utf8);
  l->lateReportExpected = outcome.reportMayFollow;
  return outcome.terminal;
}

bool SerialDriver::UsesStdio() const {
  for (const auto& l : impl_->lines)
    if (l && l->open && l->mapping.transport == SerialMapping::Transport::kStdio) return true;
  return false;
}

void SerialDriver::SetStopCheck(std::function<bool()> check) { impl_->stopCheck = std::move(check); }

void SerialDriver::SetStallLimitMs(uint64_t ms) { impl_->stallLimitMs = ms; }

const SerialCounters& SerialDriver::Counters() const { return impl_->counters; }

}  // namespace platform

}  // namespace qova::rt
