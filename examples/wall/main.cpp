// The one-liner wall program.
#include <qova/door.h>

#include "wall_door.h"

int main() { return qova::RunDoor(RunWallDoor); }
