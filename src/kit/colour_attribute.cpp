// The door's colour as one attribute byte.
#include "kit/colour_attribute.h"

#include "comm/terminal.h"
#include "core/door_state.h"

namespace qova::rt {

namespace kit {

uint8_t CurrentAttribute() { return door.term.localAttr; }

void SetAttribute(uint8_t attr) {
  door.term.localAttr = attr;
  if (door.doorStarted && CurrentEmulation() != Emulation::kPlain) SyncAttr();
}

}  // namespace kit

}  // namespace qova::rt
