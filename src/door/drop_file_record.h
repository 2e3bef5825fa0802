// The parts of a caller's record both text drop files fill the same way.
#pragma once

#include <cstdint>

#include "core/records/exit_info_layout.h"

namespace qova::rt {

enum class Emulation : uint8_t { kPlain, kAnsi, kAvatar };

// A fresh record for a drop-file call: what EXITINFO.BBS would say of a
// caller the board told nothing more about (status page 1, 24 lines a page).
ExitInfoImage NewDropFileRecord();
// The terminal bits of the record; AVATAR callers are ANSI callers too.
void SetEmulation(ExitInfoImage* record, Emulation emulation);
// Minutes left: 0 gives one minute, as for EXITINFO.BBS.
void SetTimeLeft(ExitInfoImage* record, int64_t minutes);
// A number the board may write larger than the record holds is held as the most it can.
uint16_t Saturated16(int64_t value);

}  // namespace qova::rt
