// Not built yet: the seams of this module do nothing until it lands.
#include "door/ra_config.h"


void ReadRaConfig() {}
void ApplySecurityLimits(uint16_t) {}
