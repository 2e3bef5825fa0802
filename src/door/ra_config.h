// Remote Access configuration: CONFIG.RA, MODEM.RA, LIMITS.RA.
#pragma once

#include <cstdint>

void ReadRaConfig();
void ApplySecurityLimits(uint16_t newSecurity);
