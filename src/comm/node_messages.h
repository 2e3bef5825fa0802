// Messages other nodes leave for this node's caller in NODEn.RA: shown, and
// gone, at each clear screen.
#pragma once

namespace qova::rt {

// Shows every waiting message file of the node, each followed by a clear
// screen; called by DoorClrScr. A clear screen inside a message shows none.
void ShowNodeMessages();

}  // namespace qova::rt
