/*
 * Defines the one global record its header declares extern.
 */
#include "door/door_state.h"

DoorState door;
