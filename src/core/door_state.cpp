#include "core/door_state.h"

namespace qova::rt {

DoorState door;

}  // namespace qova::rt
