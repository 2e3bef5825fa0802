// Door start-up.
#pragma once

#include "util/pstring.h"

namespace qova::rt {

void InitRuntime();
void StartDoor();
void DetectBbs();
// A Remote Access system was found: RA's directory, CONFIG.RA and MODEM.RA;
// bbsKind is kBbsNone afterwards when CONFIG.RA cannot be used.
void ReadRemoteAccessSystem();
bool ProbeBbsFile(const PString& name, const PString& variable);
void OpenCallerPort();
// Headless, one line on standard error for the BBS's log: why the door
// stops at start-up, beside the local text the BBS expects.
// StartDoor's defaults before the BBS's files are read: EXITINFO.BBS's
// place in the start directory, CONFIG.RA's image with its defaults.
void PrepareBbsDefaults();
// Why no BBS was found, for the sysop.
PString NoBbsReason();
void TellBbsWhyStopping(const PString& reason);

}  // namespace qova::rt
