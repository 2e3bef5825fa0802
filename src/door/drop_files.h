// The drop files: EXITINFO.BBS and DORINFO1.DEF.
#pragma once

namespace qova::rt {

// ansi and avatar from the caller's record's attribute bytes.
void TakeTerminalFromRecord();
void ReadExitInfo();
void WriteExitInfo();
void ReadDorInfo();

}  // namespace qova::rt
