// The drop files: EXITINFO.BBS and DORINFO1.DEF.
#pragma once

void ReadExitInfo();
void WriteExitInfo();
void ReadDorInfo();
