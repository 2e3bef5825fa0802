// Door start-up.
#pragma once

#include "util/pstring.h"

void InitRuntime();
void StartDoor();
void DetectBbs();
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
