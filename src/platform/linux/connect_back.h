// Connecting back to a board that cannot hand a door its caller's socket
// (DOOR_COM1=tcp:HOST:PORT): the board listens on a port and the door
// connects to it; that connection is the caller's line.
#pragma once

#include <string>

namespace qova::rt {

namespace platform {

// How long the door tries before it takes the port as silent.
inline constexpr int kConnectBackMs = 5000;

// "HOST:PORT" ("[::1]:PORT" for an IPv6 address) taken apart; false, with
// what is wrong in *why, when it is not one (port 1 to 65535).
bool ParseConnectBackAddress(const std::string& text, std::string* host, int* port, std::string* why);

// Connects to host (an IPv4 or IPv6 address, or a name /etc/hosts gives,
// "localhost" always) on port, trying each of its addresses, within
// timeoutMs in all; the connected socket (non-blocking, closed on exec), or
// -1 with the reason in *why ("connection refused", "no answer within 5000
// ms", "no address for ..."). Blocks at most timeoutMs.
int ConnectBack(const std::string& host, int port, int timeoutMs, std::string* why);

}  // namespace platform

}  // namespace qova::rt
