// Taking the caller's line and giving it back: what a descriptor is, the
// descriptors a mapping names, raw mode, non-blocking flags.
#include "platform/linux/serial_line.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/linux/inherited_descriptors.h"

namespace qova::rt {

namespace platform {

// Only EBADF counts as closed. After any other fstat failure st stays all zeroes, so the socket
// test fails and isatty decides. Pipes and plain files end up as kOther.
FdKind KindOf(int fd) {
  struct stat st {};
  if (fstat(fd, &st) != 0 && errno == EBADF) return FdKind::kClosed;
  if (S_ISSOCK(st.st_mode)) return FdKind::kSocket;
  if (isatty(fd)) return FdKind::kTty;
  return FdKind::kOther;
}

// The WasInherited test comes first, so a number it denies is reported as not open even if
// something is open there now.
DescriptorKind InheritedDescriptorKind(int fd) {
  if (!WasInherited(fd)) return DescriptorKind::kNotOpen;
  switch (KindOf(fd)) {
    case FdKind::kSocket: return DescriptorKind::kSocket;
    case FdKind::kTty: return DescriptorKind::kTerminal;
    case FdKind::kClosed: return DescriptorKind::kNotOpen;
    case FdKind::kOther: break;
  }
  return DescriptorKind::kOther;
}

void SerialDriver::Impl::MakeRaw(SerialLine& l) {
  if (l.inKind != FdKind::kTty) return;
  termios t{};
  if (tcgetattr(l.inFd, &t) != 0) return;
  // Saved only while nothing is held: a second call before Detach would otherwise store the raw
  // settings over the ones to give back.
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
  // A terminal that fails TIOCMGET has no modem lines to ask. Its dcd is then set true here, and
  // CheckModemLines leaves it alone from then on.
  l.modemLines = ioctl(l.inFd, TIOCMGET, &bits) == 0;
  l.dcd = !l.modemLines || (bits & TIOCM_CAR) != 0;
}

// Sockets are left out because each send and receive on them passes MSG_DONTWAIT. For the rest
// O_NONBLOCK sits on the open file description, which other processes may share, so the flags
// found first are kept in *saved for RestoreFlags; a negative value means none are held.
void SerialDriver::Impl::SetNonBlocking(int fd, FdKind kind, int* saved) {
  if (kind == FdKind::kSocket) return;
  int flags = fcntl(fd, F_GETFL);
  if (flags < 0) return;
  if (*saved < 0) *saved = flags;
  fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

void SerialDriver::Impl::RestoreFlags(int fd, int* saved) {
  if (*saved >= 0) fcntl(fd, F_SETFL, *saved);
  *saved = -1;
}

bool SerialDriver::Impl::Attach(SerialLine& l, std::string* why) {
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
      // Detach leaves the descriptor open and in place, so a later Attach finds inFd set and does
      // not open the device again.
      if (l.inFd < 0) {
        // O_NOCTTY keeps the device from becoming the door's controlling terminal, and O_NONBLOCK
        // keeps the open from waiting for carrier.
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
  if (!l.ownsFd && (NotTheBoards(l.inFd) || NotTheBoards(l.outFd))) l.inKind = l.outKind = FdKind::kClosed;
  if (l.inKind == FdKind::kClosed || l.outKind == FdKind::kClosed) {
    // An inherited descriptor the BBS did not pass on: not taken.
    *why = InheritedRefusal(m);
    l.inFd = l.outFd = -1;
    return false;
  }
  SetNonBlocking(l.inFd, l.inKind, &l.inFlags);
  if (!l.SameFd()) SetNonBlocking(l.outFd, l.outKind, &l.outFlags);
  if (l.outKind == FdKind::kSocket) SendAtOnce(l.outFd);
  MakeRaw(l);
  return true;
}

// Turns off Nagle's algorithm, so short writes such as a single echoed key are not held back until
// earlier data is acknowledged.
void SerialDriver::Impl::SendAtOnce(int fd) {
  int on = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);  // fails harmlessly on non-TCP sockets
}

void SerialDriver::Impl::Detach(SerialLine& l) {
  if (l.haveTermios) {
    // TCSADRAIN lets output already written to the terminal go out under the raw settings before
    // the old ones return.
    tcsetattr(l.inFd, TCSADRAIN, &l.savedTermios);
    l.haveTermios = false;
  }
  RestoreFlags(l.inFd, &l.inFlags);
  if (!l.SameFd()) RestoreFlags(l.outFd, &l.outFlags);
}

}  // namespace platform

}  // namespace qova::rt
