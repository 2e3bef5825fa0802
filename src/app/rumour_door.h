// The rumour door: title screen, one rumour typed, SAVE or ABORT, RUMOUR.DAT, credits.
#pragma once

namespace rumour {

// The whole application, from its start to its end.
void RunRumourDoor();

}  // namespace rumour
