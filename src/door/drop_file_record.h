// The parts of a caller's record and call every text drop file fills the same way.
#pragma once

#include <cstdint>

#include "core/records/exit_info_layout.h"
#include "door/drop_file_call.h"

namespace qova::rt {

enum class Emulation : uint8_t { kPlain, kAnsi, kAvatar };

// The minutes a call gets when the board's file does not say how many.
inline constexpr int64_t kUsualMinutes = 60;
// The widest (and tallest) window a file may name, as a telnet client's is bounded.
inline constexpr int64_t kMostWindowSide = 999;

// A fresh record for a drop-file call: what EXITINFO.BBS would say of a
// caller the board told nothing more about (status page 1, 24 lines a page).
ExitInfoImage NewDropFileRecord();
// The terminal bits of the record; AVATAR callers are ANSI callers too.
void SetEmulation(ExitInfoImage* record, Emulation emulation);
// Minutes left: 0 gives one minute, as for EXITINFO.BBS.
void SetTimeLeft(ExitInfoImage* record, int64_t minutes);
// A number the board may write larger than the record holds is held as the most it can.
uint16_t Saturated16(int64_t value);
// The caller's window as the file names it (0: not said). The record's page
// is a row shorter than the window, as its 24 lines go with 25 rows.
void SetWindow(DropFileCall* call, int64_t columns, int64_t rows);
// The caller on COM port (0: a local call, with speed 0 in the record, as
// EXITINFO.BBS marks one), reached through DOOR_COM<port>.
void SetComPortLine(DropFileCall* call, int port, int64_t baud);

}  // namespace qova::rt
