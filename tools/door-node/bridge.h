// Callers who come over SSH or rlogin meet the door through a bridge: a
// process of door-node's own for each such call, forked at connect, which
// does the protocol's login with the caller, tells door-node who logged in
// (one line on a pipe), and then carries the bytes between the caller and
// the door's end of a socket pair, as a telnet client (see door_telnet.h).
// A process per call keeps one caller's protocol, keys and waits apart
// from every other call and from door-node's own loop; it blocks in poll
// while the line is quiet.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

#include "door-node/options.h"

namespace doornode {

// Who logged in over a bridge.
struct BridgedLogin {
  std::string name;      // as the caller gave it, checked as a caller name
  std::string tag;       // the board the caller came from ("" for a local caller)
  std::string terminal;  // the caller's terminal type ("" when not told)
  int cols = 0, rows = 0;
};

// The login as its line on the pipe, and back; false for a line that is
// not one (the names checked again).
std::string LoginLine(const BridgedLogin& login);
bool ParseLoginLine(std::string_view line, BridgedLogin* login);

// What a bridge's login needs of door-node.
struct BridgeSetup {
  const Options* options;
  std::string tree;  // the tree's root
  void* sshBind;     // the SSH listener's host key holder (an ssh_bind), for SSH callers
};

// A bridge started: its process, the door's end of the line (for the door
// as its caller's socket) and the pipe door-node reads the login from.
struct Bridge {
  pid_t pid = -1;
  int doorEnd = -1;
  int control = -1;
};

// Forks the bridge for the caller on sock (which door-node then closes);
// pid -1 when it cannot. With refusal set (SSH only) the bridge logs no one
// in: it tells the caller the refusal as SSH's login banner, which clients
// show, and lets go.
Bridge StartBridge(int sock, Protocol protocol, const BridgeSetup& setup, const std::string& refusal = "");

// The bridge's own descriptors, in the bridge process.
inline constexpr int kBridgeCaller = 3, kBridgeDoor = 4, kBridgeControl = 5;

// Tells door-node who logged in and closes the pipe.
void ReportLogin(const BridgedLogin& login);

class DoorTelnet;

// How a bridged caller's line carries bytes: the caller's into the door's
// typing (window sizes among them become the door's, through the telnet),
// and the door's text into what the caller's line carries.
class CallerSide {
 public:
  virtual ~CallerSide() = default;
  // false ends the call (what toCaller holds is sent first).
  virtual bool FromCaller(std::string_view bytes, std::string* toDoor, std::string* toCaller) = 0;
  virtual std::string ToCaller(std::string_view text) = 0;
};

// Sends all of bytes, waiting as needed (a bridge has nothing else to do
// meanwhile); gives up when the socket fails.
void SendAll(int fd, std::string_view bytes, int flags = 0);

// Carries bytes between the caller (kBridgeCaller) and the door
// (kBridgeDoor), both non-blocking, until either side is gone; toDoor is
// sent to the door first.
void PumpCall(DoorTelnet& telnet, CallerSide& side, std::string toDoor);

// The logins, each in the bridge process: they return when the call is over.
void RunRloginBridge(const BridgeSetup& setup);
void RunSshBridge(const BridgeSetup& setup);
void RunSshRefusal(const BridgeSetup& setup, const std::string& refusal);
void RunWebBridge(const BridgeSetup& setup);

}  // namespace doornode
