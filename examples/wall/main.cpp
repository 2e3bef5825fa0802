// The one-liner wall program.
#include <qova/door.h>

#include "wall_door.h"

int main(int argc, char** argv) { return qova::RunDoor(argc, argv, {"wall", "Wall 1.0", RunWallDoor, nullptr}); }
