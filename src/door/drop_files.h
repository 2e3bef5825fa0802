// The drop files: EXITINFO.BBS and DORINFO1.DEF.
#pragma once

// ansi and avatar from the caller's record's attribute bytes.
void TakeTerminalFromRecord();
void ReadExitInfo();
void WriteExitInfo();
void ReadDorInfo();
