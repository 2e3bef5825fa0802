/*
 * Gives the door's one global record its definition and storage.
 */
#include "core/door_state.h"

DoorState door;
