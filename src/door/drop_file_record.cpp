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
  // Both attribute fields are written whole, so bits set in them earlier are lost.
  record->Set(exitinfo::attribute, emulation == Emulation::kPlain ? 0 : exitinfo::kAttrAnsi);
  record->Set(exitinfo::attribute2, emulation == Emulation::kAvatar ? exitinfo::kAttr2Avatar : 0);
}

void SetTimeLeft(ExitInfoImage* record, int64_t minutes) {
  record->Set(exitinfo::timeLimit, minutes == 0 ? uint16_t{1} : Saturated16(minutes));
}

uint16_t Saturated16(int64_t value) {
  if (value < 0) return 0;
  // Without the cap the cast would wrap: 70000 would be held as 4464.
  return value > 65535 ? uint16_t{65535} : static_cast<uint16_t>(value);
}

void SetWindow(DropFileCall* call, int64_t columns, int64_t rows) {
  // These casts do not saturate, so the caller must bound both sides first.
  call->columns = static_cast<uint16_t>(columns);
  call->rows = static_cast<uint16_t>(rows);
  // 25 rows give a page of 24, and 256 or more give 255. With 0 or 1 row the page already in the
  // record stays.
  if (rows >= 2) call->caller.Set(exitinfo::screenLength, static_cast<uint16_t>(rows > 256 ? 255 : rows - 1));
}

void SetComPortLine(DropFileCall* call, int port, int64_t baud) {
  call->line = port == 0 ? CallerLine::kLocal : CallerLine::kSerial;
  call->comPort = static_cast<uint8_t>(port);
  // A speed of 115200 is held as 65535.
  call->caller.Set(exitinfo::baud, port == 0 ? uint16_t{0} : Saturated16(baud));
}

}  // namespace qova::rt
