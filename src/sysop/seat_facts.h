// The facts of the call the sysop's seat lists (node, caller, minutes left,
// the node's activity text), given to the host whenever one of them changed.
#pragma once

namespace qova::rt {

// Gives the host the facts now.
void PublishSeatFacts();
// Gives them when they changed since the last time (called at every
// watchdog run: a comparison, nothing more, while nothing changed).
void RefreshSeatFacts();
// Whether a seat is offered (start-up offers it): only then are facts kept current.
void SetSeatOffered(bool offered);
bool SeatOffered();
// A fresh door: no seat, nothing given.
void ResetSeatFacts();

}  // namespace qova::rt
