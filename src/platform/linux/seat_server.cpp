#include "platform/linux/seat_server.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace qova::rt {

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kPresentInterval = std::chrono::milliseconds(20);
constexpr int kMaxSeats = 8;           // that said who they are
constexpr int kMaxSilentSeats = 8;     // connected, not yet said who they are
constexpr std::size_t kReadChunk = 4096;
constexpr int kGoodbyeWaitMs = 300;

// The door's name on the seat's lines on standard error (one seat server a door).
std::string g_speaker = "door";

void Say(const std::string& text) {
  std::string line = g_speaker + ": seat: " + text + "\n";
  ssize_t ignored = ::write(2, line.data(), line.size());
  (void)ignored;
}

bool MakeAddress(const std::string& path, sockaddr_un* addr) {
  std::memset(addr, 0, sizeof *addr);
  addr->sun_family = AF_UNIX;
  if (path.size() >= sizeof addr->sun_path) return false;
  std::memcpy(addr->sun_path, path.data(), path.size());
  return true;
}

// True when a door answers on the socket at path.
bool SomeoneListens(const sockaddr_un& addr) {
  int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (probe < 0) return false;
  bool live = ::connect(probe, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0 || errno != ECONNREFUSED;
  ::close(probe);
  return live;
}

// Keys come whole: an extended key's 0 and its scan code in one message,
// so the door never waits on a seat for the second half.
bool WholeKeys(const std::vector<uint8_t>& keys) {
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (keys[i] != 0) continue;
    if (i + 1 >= keys.size()) return false;
    ++i;
  }
  return true;
}

// What is at path, which refused the socket's bind: a socket a gone door
// of this user left is removed (true); anything else is left (false, the
// reason said).
bool RemoveStaleSocket(const std::string& path, const sockaddr_un& addr) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return true;  // gone meanwhile
    Say(path + ": " + std::strerror(errno) + "; no seat");
    return false;
  }
  // Only a socket of our own that nobody answers on is ours to replace:
  // anything else there is never followed, never removed.
  if (!S_ISSOCK(st.st_mode)) {
    Say(path + ": something other than a socket is there; no seat");
    return false;
  }
  if (st.st_uid != ::geteuid()) {
    Say(path + ": another user's socket is there; no seat");
    return false;
  }
  if (SomeoneListens(addr)) {
    Say(path + ": another door offers a seat there; no seat");
    return false;
  }
  if (::unlink(path.c_str()) != 0) {
    Say(path + ": the stale socket cannot be removed (" + std::strerror(errno) + "); no seat");
    return false;
  }
  return true;
}

}  // namespace

SeatServer::~SeatServer() { Close(-1); }

void SeatServer::SetProgramName(const std::string& name) { g_speaker = name; }

bool SeatServer::Listen(const std::string& path) {
  sockaddr_un addr;
  if (!MakeAddress(path, &addr)) {
    Say(path + ": the path is too long for a socket; no seat");
    return false;
  }
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    Say(std::string("socket: ") + std::strerror(errno) + "; no seat");
    return false;
  }
  // The socket is the door's user's alone from the moment it exists: its
  // mode is 0600 before the bind names it (a umask or a directory's
  // default ACL can take from that mode, never add to it).
  if (::fchmod(fd, 0600) != 0) {
    Say(path + ": " + std::strerror(errno) + "; no seat");
    ::close(fd);
    return false;
  }
  // A bind never follows nor replaces what is at the path: anything there
  // (a link too) refuses it, and only then is it looked at.
  int bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
  if (bound != 0 && errno == EADDRINUSE) {
    if (!RemoveStaleSocket(path, addr)) {
      ::close(fd);
      return false;
    }
    bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
  }
  if (bound != 0 || ::listen(fd, kMaxSeats) != 0) {
    Say(path + ": " + std::strerror(errno) + "; no seat");
    ::close(fd);
    return false;
  }
  struct stat st;
  if (::lstat(path.c_str(), &st) == 0) {
    inode_ = st.st_ino;
    // A umask that takes the owner's bits too: the owner gets them back.
    if ((st.st_mode & 07777) != 0600) ::chmod(path.c_str(), 0600);
  }
  listen_fd_ = fd;
  path_ = path;
  return true;
}

void SeatServer::AddPollFds(std::vector<pollfd>& fds) const {
  if (listen_fd_ < 0) return;
  fds.push_back(pollfd{listen_fd_, POLLIN, 0});
  for (const auto& s : seats_) {
    short events = POLLIN;
    if (s->outSent < s->out.size()) events |= POLLOUT;
    fds.push_back(pollfd{s->fd, events, 0});
  }
}

bool SeatServer::PeerAllowed(int fd) const {
  ucred cred;
  socklen_t len = sizeof cred;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return false;
  return cred.uid == ::geteuid() || cred.uid == 0;
}

void SeatServer::Accept() {
  for (;;) {
    int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) return;  // nobody more waiting (or an error the next wait sees again)
    if (!PeerAllowed(fd)) {
      ucred cred{};
      socklen_t len = sizeof cred;
      ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len);
      Say("refused a seat of uid " + std::to_string(cred.uid) + " (only the door's user or root may sit)");
      ::close(fd);
      continue;
    }
    if (Count(true) >= kMaxSeats) {
      Say("refused a seat: " + std::to_string(kMaxSeats) + " are connected");
      ::close(fd);
      continue;
    }
    DropSilentSeats(true);
    auto s = std::make_unique<Seat>();
    s->fd = fd;
    s->connected = Clock::now();
    // A seat sends its hello as it connects: read (and answer) it now,
    // before more connections behind it could take its place.
    Read(*s);
    Flush(*s);
    seats_.push_back(std::move(s));
  }
}

int SeatServer::Count(bool introduced) const {
  int n = 0;
  for (const auto& s : seats_)
    if (!s->drop && s->Introduced() == introduced) ++n;
  return n;
}

void SeatServer::DropSilentSeats(bool makeRoom) {
  const auto now = Clock::now();
  Seat* oldest = nullptr;
  for (auto& s : seats_) {
    if (s->drop || s->Introduced()) continue;
    if (now - s->connected >= kHelloWait) {
      Drop(*s, "it said nothing for " + std::to_string(kHelloWait.count() / 1000) + " s");
    } else if (!oldest || s->connected < oldest->connected) {
      oldest = s.get();
    }
  }
  if (makeRoom && oldest && Count(false) >= kMaxSilentSeats) Drop(*oldest, "it said nothing, and a newer seat needed its place");
}

void SeatServer::Drop(Seat& s, const std::string& why) {
  if (s.drop) return;
  s.drop = true;
  if (!why.empty()) Say("dropped a seat: " + why);
}

bool SeatServer::KeyboardTaken() const {
  for (const auto& s : seats_)
    if (s->keyboard && !s->drop) return true;
  return false;
}

void SeatServer::Handle(Seat& s, const seat::Message& m) {
  const bool introduced = s.watching || s.asking;
  switch (m.type) {
    case seat::kAttach:
    case seat::kWatch:
    case seat::kAsk: {
      if (introduced) return Drop(s, "it said who it is twice");
      if (m.type == seat::kAsk) {
        s.asking = true;
      } else {
        s.watching = true;
        s.keyboard = m.type == seat::kAttach && !KeyboardTaken();
        const uint8_t role = s.keyboard ? 1 : 0;
        seat::Append(s.out, seat::kRole, &role, 1);
      }
      seat::AppendFacts(s.out, facts_);
      return;
    }
    case seat::kKeys:
      if (!s.keyboard) return Drop(s, "it typed without the keyboard");
      if (!WholeKeys(m.payload)) return Drop(s, "it sent half an extended key");
      keys_.insert(keys_.end(), m.payload.begin(), m.payload.end());
      return;
    default:
      return Drop(s, "it sent a message a seat never sends");
  }
}

void SeatServer::Read(Seat& s) {
  uint8_t buf[kReadChunk];
  ssize_t n = ::recv(s.fd, buf, sizeof buf, MSG_DONTWAIT);
  if (n == 0) {
    // A seat that leaves between messages has simply detached.
    Drop(s, s.reader.Partial() ? "it closed in the middle of a message" : "");
    return;
  }
  if (n < 0) {
    if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) Drop(s, std::strerror(errno));
    return;
  }
  std::vector<seat::Message> messages;
  bool good = s.reader.Feed(buf, static_cast<std::size_t>(n), messages);
  for (const auto& m : messages) {
    if (s.drop) break;
    Handle(s, m);
  }
  if (!good) Drop(s, "it sent bytes that are no message of a seat");
}

void SeatServer::Flush(Seat& s) {
  if (s.drop || s.outSent >= s.out.size()) return;
  ssize_t n = ::send(s.fd, s.out.data() + s.outSent, s.out.size() - s.outSent, MSG_DONTWAIT | MSG_NOSIGNAL);
  if (n < 0) {
    if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) Drop(s, "");
    return;
  }
  s.outSent += static_cast<std::size_t>(n);
  if (s.outSent < s.out.size()) return;
  s.out.clear();
  s.outSent = 0;
  if (s.asking) Drop(s, "");  // the question is answered
}

void SeatServer::RemoveDropped() {
  for (auto it = seats_.begin(); it != seats_.end();) {
    if ((*it)->drop) {
      ::close((*it)->fd);
      it = seats_.erase(it);
    } else {
      ++it;
    }
  }
}

void SeatServer::Service() {
  if (listen_fd_ < 0) return;
  Accept();
  for (auto& s : seats_) {
    Read(*s);
    Flush(*s);
  }
  DropSilentSeats(false);
  RemoveDropped();
}

void SeatServer::ServiceAfterWait(const std::vector<pollfd>& fds) {
  if (listen_fd_ < 0) return;
  auto ready = [&](int fd) {
    for (const pollfd& p : fds)
      if (p.fd == fd) return p.revents != 0;
    return false;
  };
  if (ready(listen_fd_)) Accept();
  bool silent = false;
  for (auto& s : seats_) {
    silent = silent || !s->Introduced();
    if (!ready(s->fd)) continue;
    Read(*s);
    Flush(*s);
  }
  if (silent) DropSilentSeats(false);
  RemoveDropped();
}

void SeatServer::Present(const LocalScreen& screen, bool force) {
  if (seats_.empty()) return;
  const auto now = Clock::now();
  if (!force && now - last_present_ < kPresentInterval) return;
  last_present_ = now;
  for (auto& s : seats_) {
    Flush(*s);
    // A seat still taking the last screen gets the newest one after it:
    // the first whole, then the rows that changed since the last it got.
    if (s->watching && s->out.empty() && s->shownVersion != screen.Version()) {
      LocalScreen::CellArray cells = screen.Cells();
      if (s->shownCells) {
        seat::AppendRows(s->out, *s->shownCells, cells, screen);
        *s->shownCells = cells;
      } else {
        seat::AppendScreen(s->out, screen);
        s->shownCells = std::make_unique<LocalScreen::CellArray>(cells);
      }
      s->shownVersion = screen.Version();
    }
    Flush(*s);
  }
  RemoveDropped();
}

void SeatServer::Close(int exitCode) {
  if (listen_fd_ < 0) return;
  for (auto& s : seats_)
    if (s->watching) seat::AppendEnded(s->out, exitCode);
  // A moment for each seat's socket to take the goodbye; a seat that does
  // not read never holds the door longer than that.
  const auto deadline = Clock::now() + std::chrono::milliseconds(kGoodbyeWaitMs);
  for (;;) {
    std::vector<pollfd> fds;
    for (auto& s : seats_) {
      Flush(*s);
      if (!s->drop && s->outSent < s->out.size()) fds.push_back(pollfd{s->fd, POLLOUT, 0});
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (fds.empty() || left <= 0) break;
    ::poll(fds.data(), fds.size(), static_cast<int>(left));
  }
  for (auto& s : seats_) ::close(s->fd);
  seats_.clear();
  ::close(listen_fd_);
  listen_fd_ = -1;
  // Only the socket this door made goes; whatever took its place stays.
  struct stat st;
  if (::lstat(path_.c_str(), &st) == 0 && S_ISSOCK(st.st_mode) && st.st_ino == inode_) ::unlink(path_.c_str());
}

}  // namespace platform

}  // namespace qova::rt
