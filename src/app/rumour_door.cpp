// Not built yet: the rumour flow lands with its own work.
#include "app/rumour_door.h"

void RunRumourDoor() {}
