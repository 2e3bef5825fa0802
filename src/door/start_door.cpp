// Not built yet: the seams of this module do nothing until it lands.
#include "door/start_door.h"


void InitRuntime() {}
void StartDoor() {}
void DetectBbs() {}
bool ProbeBbsFile(const PString&, const PString&) { return false; }
void OpenCallerPort() {}
