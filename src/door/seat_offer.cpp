/*
 * Builds the path of a socket named for the node and asks the host to offer a seat on it, unless
 * the call is local or a sysop's terminal is present. The path is built from the node number,
 * start directory and BBS settings in door, so the offer has to come after start-up has filled
 * these.
 */
#include "door/seat_offer.h"

#include <optional>
#include <string>

#include "core/call_facts.h"
#include "platform/host.h"
#include "sysop/seat_facts.h"
#include "util/text_utils.h"

namespace qova::rt {

PString SeatSocketPath() {
  platform::Host& host = platform::TheHost();
  std::optional<std::string> chosen = host.Process().GetEnv("DOOR_SEAT_DIR");
  std::string dir;
  // A variable set to nothing counts as not set.
  if (chosen && !chosen->empty()) {
    dir = *chosen;
  } else if (door.bbsKind == kBbsRemoteAccess && !door.config.Get(config::nodeFilesPath).empty()) {
    dir = host.Files().HostPath(door.config.Get(config::nodeFilesPath).str());
  } else {
    dir = door.startDir.str();
  }
  // Absolute, so the socket is found again however the current directory changes.
  if (dir.empty() || dir[0] != '/') dir = host.Files().CurrentDir() + "/" + dir;
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  // Node 3 started in /bbs/door gives /bbs/door/SEAT3.SOCK.
  return PString(std::string_view(dir + "/SEAT" + std::to_string(door.nodeNumber) + ".SOCK"));
}

void OfferSysopSeat() {
  platform::Host& host = platform::TheHost();
  if (door.localOnly || host.Console().HasSysopTerminal()) return;
  SetSeatOffered(host.Seat().OfferSeat(SeatSocketPath().str()));
  if (SeatOffered()) PublishSeatFacts();
}

}  // namespace qova::rt
