// door-node's side of the callers' connections: the listening socket, taking
// every caller off the queue at once, and turning away a caller no node is
// free for.
#pragma once

#include <string>

namespace doornode {

// A non-blocking socket listening on 127.0.0.1:port with the system's full
// backlog; -1 with problem set when the port cannot be had.
int Listen(int port, std::string* problem);

// The next caller waiting on the listener (a blocking socket, closed on
// exec), or -1 when none is waiting. peer gets the caller's address.
int AcceptCaller(int listener, std::string* peer);

// Tells a caller that all nodes are busy and closes the connection, never
// waiting on the caller.
void TurnAway(int sock);

// Sends what fits without waiting (a login's prompt and echo are small; a
// caller who does not read loses echo, the BBS never stalls).
void SendNow(int sock, const std::string& bytes);

}  // namespace doornode
