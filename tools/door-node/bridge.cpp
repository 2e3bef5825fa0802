/*
 * Runs a caller's connection in a forked process and relays bytes between the caller and the door.
 * StartBridge makes a socket pair for the traffic and a pipe for the login, and the child moves
 * its three descriptors to fixed numbers before a protocol's routine runs. LoginLine and
 * ParseLoginLine are the two ends of the pipe's one-line format, and ReportLogin writes that line
 * and closes the pipe, so it can be used once. PumpCall moves the bytes through two pending
 * buffers until one side is gone.
 */
#include "door-node/bridge.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <poll.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <vector>

#include "door-node/caller_name.h"
#include "door-node/door_telnet.h"
#include "door-node/options.h"

namespace doornode {

namespace {

// Empty fields are kept: "a\t\tb" gives "a", "" and "b", and an empty line gives one empty field,
// so a login without a tag still has five.
std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> fields;
  for (;;) {
    const std::size_t tab = line.find('\t');
    fields.push_back(line.substr(0, tab));
    if (tab == std::string_view::npos) return fields;
    line.remove_prefix(tab + 1);
  }
}

// from_chars takes a leading minus, so -1 parses and is then refused by the range. "80x" fails
// because parsing stops before the end.
bool Number(std::string_view text, int* value) {
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), *value);
  return ec == std::errc() && end == text.data() + text.size() && *value >= 0 && *value <= 0xffff;
}

// The bridge's descriptors put in place, every other one door-node holds
// closed (other callers' connections, the listeners, the tree's lock).
bool PlaceDescriptors(int sock, int bridgeEnd, int control) {
  const int from[] = {sock, bridgeEnd, control};
  // Moved above the targets first, so no dup2 overwrites one still needed.
  int moved[3];
  // With descriptors 5, 3 and 4 passed in, a direct dup2 of 5 onto 3 would destroy the second one.
  // Copies numbered from 16 up cannot collide with targets 3 to 5.
  for (int i = 0; i < 3; ++i)
    if ((moved[i] = ::fcntl(from[i], F_DUPFD, 16)) < 0) return false;
  const int to[] = {kBridgeCaller, kBridgeDoor, kBridgeControl};
  for (int i = 0; i < 3; ++i)
    if (::dup2(moved[i], to[i]) != to[i]) return false;
  ::close_range(kBridgeControl + 1, ~0U, 0);
  return true;
}

// How much may wait for one side before the other side is no longer read.
constexpr std::size_t kMostPending = 64 * 1024;
// How long the door's last words may take to reach a caller at the end.
constexpr int kLastWordsMs = 5000;

// Sends what of pending the socket takes now.
bool Flush(int fd, std::string& pending) {
  while (!pending.empty()) {
    const ssize_t n = ::send(fd, pending.data(), pending.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0 && errno == EINTR) continue;
    // A full socket is no failure: the rest stays in pending for the next round.
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
    if (n <= 0) return false;
    pending.erase(0, static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

void SendAll(int fd, std::string_view bytes, int flags) {
  while (!bytes.empty()) {
    const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | flags);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

void PumpCall(DoorTelnet& telnet, CallerSide& side, std::string toDoor) {
  std::string toCaller;
  char buf[4096];
  for (;;) {
    if (!Flush(kBridgeDoor, toDoor) || !Flush(kBridgeCaller, toCaller)) return;
    // A side is read while the opposite buffer has room and watched for writing while its own
    // buffer holds bytes. A full buffer therefore stops the reading but still wakes the loop once
    // it can drain.
    pollfd fds[2] = {
        {kBridgeCaller, static_cast<short>((toDoor.size() < kMostPending ? POLLIN : 0) | (toCaller.empty() ? 0 : POLLOUT)), 0},
        {kBridgeDoor, static_cast<short>((toCaller.size() < kMostPending ? POLLIN : 0) | (toDoor.empty() ? 0 : POLLOUT)), 0},
    };
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
      const ssize_t n = ::recv(kBridgeCaller, buf, sizeof buf, MSG_DONTWAIT);
      if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) return;  // the caller hung up
      if (n > 0) {
        if (!side.FromCaller(std::string_view(buf, static_cast<std::size_t>(n)), &toDoor, &toCaller)) {
          Flush(kBridgeCaller, toCaller);
          return;  // the caller broke the line's rules, or ended it
        }
      }
    }
    if (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) {
      const ssize_t n = ::recv(kBridgeDoor, buf, sizeof buf, MSG_DONTWAIT);
      if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
        // The door ended the call: what it said last still reaches the caller.
        for (int waited = 0; !toCaller.empty() && waited < kLastWordsMs; waited += 100) {
          // At most 50 rounds of up to 100 ms each, so a caller who stops reading cannot hold the
          // process.
          if (!Flush(kBridgeCaller, toCaller)) break;
          pollfd out{kBridgeCaller, POLLOUT, 0};
          if (!toCaller.empty()) ::poll(&out, 1, 100);
        }
        return;
      }
      if (n > 0) {
        std::string reply;
        // What the telnet layer answers goes back to the door, not on to the caller.
        toCaller += side.ToCaller(telnet.FromDoor(std::string_view(buf, static_cast<std::size_t>(n)), &reply));
        toDoor += reply;
      }
    }
  }
}


std::string LoginLine(const BridgedLogin& l) {
  return l.name + "\t" + l.tag + "\t" + l.terminal + "\t" + std::to_string(l.cols) + "\t" + std::to_string(l.rows) + "\n";
}

bool ParseLoginLine(std::string_view line, BridgedLogin* l) {
  if (line.empty() || line.back() != '\n') return false;
  line.remove_suffix(1);
  const auto f = Fields(line);
  if (f.size() != 5) return false;
  std::string problem;
  l->name = CleanCallerName(f[0], &problem);
  // A name that cleaning would alter is refused rather than silently changed.
  if (!problem.empty() || l->name != f[0]) return false;
  l->tag = std::string(f[1]);
  if (l->tag.size() > kMaxBoardTag) return false;
  for (unsigned char c : l->tag)
    if (!std::isalnum(c)) return false;
  l->terminal = std::string(f[2]);
  if (l->terminal.size() > DoorTelnet::kMaxTerminal) return false;
  for (unsigned char c : l->terminal)
    if (c <= 32 || c >= 127) return false;
  return Number(f[3], &l->cols) && Number(f[4], &l->rows);
}

Bridge StartBridge(int sock, Protocol protocol, const BridgeSetup& setup, const std::string& refusal) {
  Bridge b;
  int pair[2], pipe[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return b;
  if (::pipe2(pipe, O_CLOEXEC) != 0) {
    ::close(pair[0]);
    ::close(pair[1]);
    return b;
  }
  b.pid = ::fork();
  if (b.pid == 0) {
    // door-node's handlers stop door-node; in the bridge the signals end it.
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    ::sigaction(SIGINT, &dfl, nullptr);
    ::sigaction(SIGTERM, &dfl, nullptr);
    sigset_t none;
    ::sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    if (!PlaceDescriptors(sock, pair[1], pipe[1])) _exit(1);
    if (!refusal.empty()) RunSshRefusal(setup, refusal);
    else if (protocol == Protocol::kSsh) RunSshBridge(setup);
    else if (protocol == Protocol::kWeb) RunWebBridge(setup);
    else RunRloginBridge(setup);
    // _exit skips the exit handlers and stdio buffers inherited from the parent, which would
    // otherwise run or be written twice.
    _exit(0);
  }
  ::close(pair[1]);
  ::close(pipe[1]);
  // With the child's ends closed above, a read on control can reach end of file once the bridge
  // closes the pipe or dies.
  if (b.pid < 0) {
    ::close(pair[0]);
    ::close(pipe[0]);
    return b;
  }
  b.doorEnd = pair[0];
  b.control = pipe[0];
  return b;
}

void ReportLogin(const BridgedLogin& login) {
  const std::string line = LoginLine(login);
  std::size_t sent = 0;
  while (sent < line.size()) {
    // A pipe may take only part of the line. If writing fails midway the line lacks its newline,
    // and ParseLoginLine rejects it.
    const ssize_t n = ::write(kBridgeControl, line.data() + sent, line.size() - sent);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    sent += static_cast<std::size_t>(n);
  }
  ::close(kBridgeControl);
}

}  // namespace doornode
