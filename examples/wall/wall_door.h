// The one-liner wall: every caller reads the last lines callers left and
// may add one of their own.
#pragma once

// The whole door, from its start to its end.
void RunWallDoor();
