// The host serial driver over sockets, terminals and pipes: the FOSSIL
// functions on the lines of serial_line.h.
#include "platform/linux/serial_driver.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/linux/serial_line.h"

namespace qova::rt {

namespace platform {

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

void SerialDriver::SetMapping(uint16_t port, std::string mapping) { SetMapping(port, std::move(mapping), {}); }

void SerialDriver::SetMapping(uint16_t port, std::string mapping, const TerminalSaid& said) {
  if (port >= kSerialPorts) return;
  impl_->mappings[port] = std::move(mapping);
  impl_->said[port] = said;
}

namespace {

// Port's mapping with what the board's file said: a code page said is the
// line's (in place of a utf8 option), and `auto` does not ask it again.
bool ReadSaidMapping(uint16_t port, const std::string& mapping, const TerminalSaid& said, SerialMapping* m,
                     std::string* failure) {
  if (!ReadMapping(port, mapping, m, failure)) return false;
  m->options.said = said;
  if (said.codePage != TerminalSaid::CodePage::kNotSaid) m->options.utf8 = said.codePage == TerminalSaid::CodePage::kUtf8;
  return true;
}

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
  if (!ReadSaidMapping(port, mapping, impl_->said[port], &m, &failure)) return com + ": " + failure;
  if (std::string why = InheritedRefusal(m); !why.empty())
    return com + ": DOOR_COM" + std::to_string(port + 1) + "=" + mapping + ": " + why;
  std::string how;
  switch (m.transport) {
    case SerialMapping::Transport::kFd: how = DescribeDescriptor(m.fd); break;
    case SerialMapping::Transport::kStdio: how = "standard input and output"; break;
    case SerialMapping::Transport::kTcp:
      // Connected only when the door takes the line.
      how = "a connection to " + m.path + " port " + std::to_string(m.tcpPort) + ", made at start";
      break;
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
  if (!ReadSaidMapping(port, mapping, impl_->said[port], &m, &failure)) return 0;
  // The line object outlives Deinit (a device stays open, so a child
  // program in between never hangs the caller up); a changed mapping
  // starts afresh.
  if (!slot || slot->mapping.transport != m.transport || slot->mapping.fd != m.fd ||
      slot->mapping.path != m.path || slot->mapping.tcpPort != m.tcpPort || !(slot->mapping.options == m.options)) {
    if (slot && slot->ownsFd) close(slot->inFd);
    slot = std::make_unique<SerialLine>(m);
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
  SerialLine* l = impl_->OpenLine(port);
  if (!l) return;
  // Hand on what is still queued, for a while, as long as the caller is there.
  impl_->Drain(*l, kDeinitDrainMs, false);
  impl_->Detach(*l);
  l->open = false;
}

uint16_t SerialDriver::Status(uint16_t port) { return impl_->StatusWord(port, true); }

void SerialDriver::WaitSent(uint16_t port, unsigned ms) {
  SerialLine* l = impl_->OpenLine(port);
  if (!l) return;
  l->statusStreak = 0;
  impl_->Drain(*l, static_cast<int>(ms), true);
  l->lastRefresh = CoarseMs();  // the wait has just looked at the line
}

uint16_t SerialDriver::LineStatus(uint16_t port) { return impl_->StatusWord(port, false); }

void SerialDriver::Send(uint16_t port, uint8_t b) {
  SerialLine* l = impl_->OpenLine(port);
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
  SerialLine* l = impl_->OpenLine(port);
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
  SerialLine* l = impl_->OpenLine(port);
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
  SerialLine* l = impl_->OpenLine(port);
  if (!l) return;
  l->statusStreak = 0;
  // Drop what is queued, except the rest of a unit already partly sent.
  l->txTail = l->txHead + std::min(l->unitTail, l->TxQueued());
  if (l->txHead == l->txTail) l->txHead = l->txTail = 0;
  if (l->outKind == FdKind::kTty && tcflush(l->outFd, TCOFLUSH) == 0) l->kernelPending = false;
}

void SerialDriver::Break(uint16_t port, bool on) {
  SerialLine* l = impl_->OpenLine(port);
  if (!l) return;
  l->statusStreak = 0;
  if (l->outKind == FdKind::kTty) ioctl(l->outFd, on ? TIOCSBRK : TIOCCBRK);
}

void SerialDriver::Dtr(uint16_t port, bool raise) {
  SerialLine* l = impl_->OpenLine(port);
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
  if (l->inKind == FdKind::kSocket) shutdown(l->inFd, SHUT_RDWR);
  if (!l->SameFd() && l->outKind == FdKind::kSocket) shutdown(l->outFd, SHUT_RDWR);
  impl_->MarkLost(*l);
}

void SerialDriver::AddPollFds(std::vector<pollfd>& fds) const {
  for (const auto& l : impl_->lines) {
    if (!l || !l->open || l->lost) continue;  // a gone line would wake the poll for ever
    short in = l->RxFree() >= 2 ? POLLIN : (l->inKind == FdKind::kSocket ? POLLRDHUP : 0);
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
    SerialLine& l = *lp;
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
