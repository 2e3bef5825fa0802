// The bridge of an rlogin call: the caller's start read (within the login
// time), the server user taken as the caller's name, "[TAG]name" only from
// a board door-node was told of, and then the bytes carried both ways with
// the window sizes the caller sends passed on to the door.
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

#include "door-node/bridge.h"
#include "door-node/caller_name.h"
#include "door-node/door_telnet.h"
#include "door-node/login_time.h"
#include "door-node/passwords.h"
#include "door-node/rlogin.h"

namespace doornode {

namespace {

using Clock = std::chrono::steady_clock;

// How much may wait for one side before the other side is no longer read.
constexpr std::size_t kMostPending = 64 * 1024;
// How long the door's last words may take to reach a caller at the end.
constexpr int kLastWordsMs = 5000;

void SendAll(int fd, std::string_view bytes, int flags = 0) {
  while (!bytes.empty()) {
    const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | flags);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

// Refused: rlogin's error byte and why, then the line closed.
void Refuse(const std::string& why) {
  SendAll(kBridgeCaller, "\x01" + why + "\r\n");
  ::shutdown(kBridgeCaller, SHUT_WR);
}

// Sends what of pending the socket takes now.
bool Flush(int fd, std::string& pending) {
  while (!pending.empty()) {
    const ssize_t n = ::send(fd, pending.data(), pending.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
    if (n <= 0) return false;
    pending.erase(0, static_cast<std::size_t>(n));
  }
  return true;
}

void Pump(DoorTelnet& telnet, RloginInput& input, std::string toDoor) {
  std::string toCaller;
  char buf[4096];
  for (;;) {
    if (!Flush(kBridgeDoor, toDoor) || !Flush(kBridgeCaller, toCaller)) return;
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
        toDoor += DoorTelnet::FromCaller(input.Feed(std::string_view(buf, static_cast<std::size_t>(n))));
        int cols = 0, rows = 0;
        if (input.TakeWindow(&cols, &rows)) toDoor += telnet.WindowSize(cols, rows);
      }
    }
    if (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) {
      const ssize_t n = ::recv(kBridgeDoor, buf, sizeof buf, MSG_DONTWAIT);
      if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
        // The door ended the call: what it said last still reaches the caller.
        for (int waited = 0; !toCaller.empty() && waited < kLastWordsMs; waited += 100) {
          if (!Flush(kBridgeCaller, toCaller)) break;
          pollfd out{kBridgeCaller, POLLOUT, 0};
          if (!toCaller.empty()) ::poll(&out, 1, 100);
        }
        return;
      }
      if (n > 0) {
        std::string reply;
        toCaller += telnet.FromDoor(std::string_view(buf, static_cast<std::size_t>(n)), &reply);
        toDoor += reply;
      }
    }
  }
}

}  // namespace

void RunRloginBridge(const BridgeSetup& setup) {
  const auto deadline = Clock::now() + LoginTime();
  RloginHandshake handshake;
  std::string rest;
  char buf[512];
  for (;;) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    pollfd in{kBridgeCaller, POLLIN, 0};
    if (left <= 0 || ::poll(&in, 1, static_cast<int>(left)) == 0) return Refuse("No login in time, goodbye.");
    const ssize_t n = ::recv(kBridgeCaller, buf, sizeof buf, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    std::size_t used = 0;
    const auto result = handshake.Feed(std::string_view(buf, static_cast<std::size_t>(n)), &used);
    if (result == RloginHandshake::Result::kBad) return Refuse("This is no rlogin start.");
    if (result == RloginHandshake::Result::kDone) {
      rest.assign(buf + used, static_cast<std::size_t>(n) - used);
      break;
    }
  }
  const RloginStart& start = handshake.Start();
  BridgedLogin login;
  std::string user;
  if (!SplitTaggedName(start.serverUser, kMaxBoardTag, &login.tag, &user))
    return Refuse("The user " + start.serverUser + " is no [BOARD]name.");
  const auto& boards = setup.options->boards;
  if (!login.tag.empty() && std::find(boards.begin(), boards.end(), login.tag) == boards.end())
    return Refuse("The board " + login.tag + " may not send callers here.");
  std::string problem;
  login.name = CleanCallerName(user, &problem);
  if (!problem.empty()) return Refuse("The name " + problem + ".");
  // A board's caller is the board's to vouch for; a local name that has a
  // password is had only with it, which rlogin cannot give.
  if (login.tag.empty() && NameHasPassword(setup.tree, login.name))
    return Refuse("The name " + login.name + " logs in with a password: call over SSH or telnet.");
  login.terminal = DoorTelnet(start.terminal, 0, 0).Terminal();

  // Logged in; the caller is asked for its window size (urgent byte 0x80),
  // which it sends in-band from now on.
  SendAll(kBridgeCaller, std::string_view("\0", 1));
  SendAll(kBridgeCaller, "\x80", MSG_OOB);
  ReportLogin(login);
  ::fcntl(kBridgeCaller, F_SETFL, ::fcntl(kBridgeCaller, F_GETFL) | O_NONBLOCK);
  ::fcntl(kBridgeDoor, F_SETFL, ::fcntl(kBridgeDoor, F_GETFL) | O_NONBLOCK);
  DoorTelnet telnet(login.terminal, 0, 0);
  RloginInput input;
  std::string first = telnet.Opening() + DoorTelnet::FromCaller(input.Feed(rest));
  int cols = 0, rows = 0;
  if (input.TakeWindow(&cols, &rows)) first += telnet.WindowSize(cols, rows);
  Pump(telnet, input, first);
}

}  // namespace doornode
