// The caller's record of a drop-file call.
#include "door/drop_file_record.h"

namespace qova::rt {

ExitInfoImage NewDropFileRecord() {
  ExitInfoImage record;
  record.Set(exitinfo::statusLine, 1);
  record.Set(exitinfo::screenLength, 24);
  return record;
}

void SetEmulation(ExitInfoImage* record, Emulation emulation) {
  record->Set(exitinfo::attribute, emulation == Emulation::kPlain ? 0 : exitinfo::kAttrAnsi);
  record->Set(exitinfo::attribute2, emulation == Emulation::kAvatar ? exitinfo::kAttr2Avatar : 0);
}

void SetTimeLeft(ExitInfoImage* record, int64_t minutes) {
  record->Set(exitinfo::timeLimit, minutes == 0 ? uint16_t{1} : Saturated16(minutes));
}

uint16_t Saturated16(int64_t value) {
  if (value < 0) return 0;
  return value > 65535 ? uint16_t{65535} : static_cast<uint16_t>(value);
}

}  // namespace qova::rt
