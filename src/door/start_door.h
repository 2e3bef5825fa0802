// Door start-up.
#pragma once

#include "util/pstring.h"

void InitRuntime();
void StartDoor();
void DetectBbs();
bool ProbeBbsFile(const PString& name, const PString& variable);
void OpenCallerPort();
