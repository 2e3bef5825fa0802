// The sysop's seat: the local screen and keyboard offered to door-sysop on
// a Unix-domain socket, for a headless door the sysop still wants to watch
// and take over.
#pragma once

#include <string>

#include "platform/seat_protocol.h"

namespace qova::rt {

namespace platform {

class SysopSeat {
 public:
  virtual ~SysopSeat() = default;

  // Offers the local screen and keyboard to the sysop's seat (door-sysop) on
  // a Unix-domain socket at hostPath, mode 0600; a peer that is not the
  // door's user or root is refused. Only a headless host offers a seat. A
  // socket a gone door left at the path is replaced; anything else there
  // (a file, a symlink, a live door's socket) is never followed nor
  // removed, and nothing is offered. False when no seat is offered (the
  // reason on standard error); the door goes on without one either way.
  // Never blocks, then or later: seats are taken, read and written during
  // the door's waits and presents, and the keyboard seat's keys come out of
  // LocalConsole::LocalKeyPressed and LocalReadKey like the sysop's
  // terminal's.
  virtual bool OfferSeat(const std::string& hostPath) = 0;
  // Hint: the call's facts a seat's list shows (kept for the next one who asks).
  virtual void SetSeatFacts(const seat::Facts& facts) = 0;
  // Hint: the door ends with exitCode. Every seat is told so (waiting at
  // most a moment for one that does not read) and the socket is removed;
  // the host does the same when it ends without being told (code -1).
  virtual void CloseSeat(int exitCode) = 0;
};

// The installed host's seat (see host.h).
SysopSeat& TheSeat();

}  // namespace platform

}  // namespace qova::rt
