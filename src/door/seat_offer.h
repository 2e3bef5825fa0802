// The sysop's seat for a headless door: where its socket goes, and when one
// is offered.
#pragma once

#include "util/pstring.h"

namespace qova::rt {

// SEATn.SOCK for node n, in DOOR_SEAT_DIR when set, else in the BBS's
// node-files directory (CONFIG.RA), else in the directory the door started in.
PString SeatSocketPath();
// Offers the seat when the door runs headless with a remote caller (a
// local call has the sysop at the keyboard already), and keeps the facts a
// seat lists current from then on.
void OfferSysopSeat();

}  // namespace qova::rt
