// Remote Access configuration: CONFIG.RA and MODEM.RA.
#pragma once

#include <cstdint>

void ReadRaConfig();
