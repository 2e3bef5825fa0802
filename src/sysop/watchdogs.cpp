// Not built yet: the seams of this module do nothing until it lands.
#include "sysop/watchdogs.h"


void CountTicks() {}
void RunWatchdogs() {}
void AdjustTime(int16_t) {}
void SetChargingSuspended(bool) {}
void FlushKeys() {}
void CheckInactivity() {}
void WarnTimeLeft(uint16_t) {}
bool WarnInactivity(uint16_t) { return false; }
