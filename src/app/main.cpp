// The rumour door program: the door run on this machine, its end turned
// into the exit code.
#include "app/rumour_door.h"
#include "qova/door.h"

int main() { return qova::RunDoor(RunRumourDoor); }
