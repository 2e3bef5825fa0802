// The caller's security level and the limits LIMITS.RA gives it.
#pragma once

#include <cstdint>

namespace qova::rt {

// Sets the caller's security level and, when LIMITS.RA has a record for it,
// the time left today and the download limit of that record.
void ApplySecurityLimits(uint16_t newSecurity);

}  // namespace qova::rt
