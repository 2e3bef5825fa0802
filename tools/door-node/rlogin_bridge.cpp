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

// The caller's side of an rlogin call: typing with the window sizes taken out.
class RloginSide : public CallerSide {
 public:
  explicit RloginSide(DoorTelnet& telnet) : telnet_(telnet) {}
  bool FromCaller(std::string_view bytes, std::string* toDoor, std::string*) override {
    *toDoor += DoorTelnet::FromCaller(input_.Feed(bytes));
    int cols = 0, rows = 0;
    if (input_.TakeWindow(&cols, &rows)) *toDoor += telnet_.WindowSize(cols, rows);
    return true;
  }
  std::string ToCaller(std::string_view text) override { return std::string(text); }

 private:
  DoorTelnet& telnet_;
  RloginInput input_;
};

// Refused: rlogin's error byte and why, then the line closed.
void Refuse(const std::string& why) {
  SendAll(kBridgeCaller, "\x01" + why + "\r\n");
  ::shutdown(kBridgeCaller, SHUT_WR);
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
  RloginSide side(telnet);
  std::string first = telnet.Opening(), unused;
  side.FromCaller(rest, &first, &unused);
  PumpCall(telnet, side, first);
}

}  // namespace doornode
