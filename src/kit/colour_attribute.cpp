// The door's colour as one attribute byte.
#include "kit/colour_attribute.h"

#include "comm/terminal.h"
#include "core/call_facts.h"

namespace qova::rt {

namespace kit {

uint8_t CurrentAttribute() { return comm::LocalAttr(); }

void SetAttribute(uint8_t attr) {
  comm::SetLocalAttr(attr);
  if (door.doorStarted && CurrentEmulation() != Emulation::kPlain) SyncAttr();
}

}  // namespace kit

}  // namespace qova::rt
