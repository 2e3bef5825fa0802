// Finding a door's seat and making sure it is a door of ours: the seat
// directory must be one no other user can put a socket into, and the
// process behind SEATn.SOCK must run as this user or root. Anything else
// could be another local user posing as the door to catch the sysop's keys.
#pragma once

#include <string>

namespace doorsysop {

// DIR as given, else $DOOR_SEAT_DIR, else the current directory.
std::string SeatDir(const std::string& given);
std::string SocketPath(const std::string& dir, int node);

// "" when dir is a real directory of this user (or root) that only its
// owner may write; else why not, said for the sysop.
std::string UntrustedDirReason(const std::string& dir);

// A connection to the door at path. fd is -1 when nobody answers there
// (refused, or no socket) and when the one who answers is not this user or
// root; then refusal says so, and nothing has been sent to it.
struct SeatConnection {
  int fd = -1;
  std::string refusal;
};
SeatConnection ConnectToDoor(const std::string& path);

}  // namespace doorsysop
