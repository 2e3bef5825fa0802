// door-node's side of the callers' connections: the listening socket, taking
// every caller off the queue at once, and turning away a caller no node is
// free for.
#pragma once

#include <string>
#include <vector>

#include "door-node/options.h"

namespace doornode {

// A non-blocking socket listening on the endpoint's address and port with
// the system's full backlog; -1 with problem set when it cannot be had.
int Listen(const Endpoint& endpoint, std::string* problem);

// The port a listening socket has (the one the system picked for port 0).
int BoundPort(int listener);

// "ADDR:PORT", IPv6 as "[ADDR]:PORT".
std::string EndpointText(const std::string& address, int port);

// A listening socket and what it listens for.
struct Listener {
  int fd;
  Endpoint endpoint;  // the port the one bound
};

// "127.0.0.1:2323" for a lone telnet listener, else each as "ssh 127.0.0.1:2222", joined by ", ".
std::string ListenersText(const std::vector<Listener>& listeners);

// How a caller reaches the endpoint: "telnet 127.0.0.1 2323", "ssh -p 2222 NAME@127.0.0.1", ...
std::string ConnectCommand(const Endpoint& endpoint);

// The next caller waiting on the listener (a blocking socket, closed on
// exec), or -1 when none is waiting. peer gets the caller's address
// (IPv4 or IPv6, without the port).
int AcceptCaller(int listener, std::string* peer);

// Tells a caller that all nodes are busy and closes the connection, never
// waiting on the caller. An rlogin caller gets it as rlogin's refusal (a
// byte 1 first); an SSH client, which has not begun its key exchange, as
// lines before the server's greeting, which clients show or log.
inline constexpr const char* kAllBusy = "All nodes are busy, call again later.";
void TurnAway(int sock, Protocol protocol = Protocol::kTelnet, const std::string& text = kAllBusy);

// Sends what fits without waiting (a login's prompt and echo are small; a
// caller who does not read loses echo, the BBS never stalls).
void SendNow(int sock, const std::string& bytes);

}  // namespace doornode
