#include "sysop/seat_facts.h"

#include "core/call_facts.h"
#include "platform/host.h"
#include "services/node_files.h"

namespace qova::rt {

namespace {

// What the door last told the sysop's seat about the call.
struct SeatState {
  bool offered = false;             // a seat is offered: its facts are kept current
  uint16_t publishedMinutes = 0;    // minutes left in the facts given last
  uint32_t publishedActivity = 0;   // the node activity's change count then
  bool stale = true;                // nothing given yet
};

SeatState& State() {
  static SeatState state;
  return state;
}

}  // namespace

void PublishSeatFacts() {
  platform::seat::Facts facts;
  facts.node = door.nodeNumber;
  facts.caller = door.exitInfo.Get(exitinfo::userName).str();
  facts.minutesLeft = door.exitInfo.Get(exitinfo::timeLimit);
  facts.activity = NodeActivity().str();
  platform::TheSeat().SetSeatFacts(facts);
  State().publishedMinutes = static_cast<uint16_t>(facts.minutesLeft);
  State().publishedActivity = NodeActivityChanges();
  State().stale = false;
}

void RefreshSeatFacts() {
  const SeatState& seat = State();
  if (!seat.offered) return;
  if (seat.stale || NodeActivityChanges() != seat.publishedActivity ||
      door.exitInfo.Get(exitinfo::timeLimit) != seat.publishedMinutes)
    PublishSeatFacts();
}

void SetSeatOffered(bool offered) { State().offered = offered; }

bool SeatOffered() { return State().offered; }

void ResetSeatFacts() { State() = SeatState{}; }

}  // namespace qova::rt
