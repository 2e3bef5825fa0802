// The facts of the call the sysop's seat lists (node, caller, minutes left,
// the node's activity text), given to the host whenever one of them changed.
#pragma once

namespace qova::rt {

// Gives the host the facts now.
void PublishSeatFacts();
// Gives them when they changed since the last time (called at every
// watchdog run: a comparison, nothing more, while nothing changed).
void RefreshSeatFacts();

}  // namespace qova::rt
