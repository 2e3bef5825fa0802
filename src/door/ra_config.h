// Remote Access configuration: CONFIG.RA and MODEM.RA.
#pragma once

#include <cstdint>

namespace qova::rt {

void ReadRaConfig();

}  // namespace qova::rt
