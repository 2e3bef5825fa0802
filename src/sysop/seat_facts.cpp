#include "sysop/seat_facts.h"

#include "core/door_state.h"
#include "platform/host.h"

namespace qova::rt {

void PublishSeatFacts() {
  platform::seat::Facts facts;
  facts.node = door.nodeNumber;
  facts.caller = door.exitInfo.Get(exitinfo::userName).str();
  facts.minutesLeft = door.exitInfo.Get(exitinfo::timeLimit);
  facts.activity = door.seat.activity.str();
  platform::TheSeat().SetSeatFacts(facts);
  door.seat.publishedMinutes = static_cast<uint16_t>(facts.minutesLeft);
  door.seat.stale = false;
}

void RefreshSeatFacts() {
  if (!door.seat.offered) return;
  if (door.seat.stale || door.exitInfo.Get(exitinfo::timeLimit) != door.seat.publishedMinutes) PublishSeatFacts();
}

}  // namespace qova::rt
