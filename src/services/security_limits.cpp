// LIMITS.RA, read each time the caller's security level is set: looked for
// in the start directory first, then in the Remote Access directory, and
// opened deny-write.
#include "services/security_limits.h"

#include "core/bbs_file_io.h"
#include "core/door_exit.h"
#include "core/call_facts.h"

namespace qova::rt {

using platform::Access;
using platform::Share;

namespace {

// The LIMITS.RA download limit for a connect speed.
records::U16 LimitForSpeed(uint16_t baud) {
  switch (baud) {
    case 0: return limits::limitLocal;
    case 300: return limits::limit300;
    case 1200: return limits::limit1200;
    case 2400: return limits::limit2400;
    case 4800: return limits::limit4800;
    case 7200: return limits::limit7200;
    case 9600: return limits::limit9600;
    case 12000: return limits::limit12000;
    case 14400: return limits::limit14400;
    case 16800: return limits::limit16800;
    case 19200: return limits::limit19200;
    default: return limits::limitOther;
  }
}

}  // namespace

void ApplySecurityLimits(uint16_t newSecurity) {
  bbsfiles::File h;
  if (bbsfiles::OpenFirst({door.startDirSlash + "LIMITS.RA", door.raPath + "LIMITS.RA"}, Access::kRead,
                          Share::kDenyWrite, &h)) {
    // The record with the highest level not above the new one; the first of
    // two for the same level; never one for level 0.
    LimitsImage best, rec;
    for (;;) {
      std::size_t got = bbsfiles::ReadUpTo(h, rec.data(), limits::kSize);
      if (got == 0) break;
      if (got < limits::kSize) {
        // A file of records that ends inside one: the read of it fails.
        RunError(platform::dos_error::kDiskReadError);
      }
      uint16_t level = rec.Get(limits::security);
      if (level > best.Get(limits::security) && level <= newSecurity) best = rec;
    }
    h.Close();

    int32_t elapsed = door.exitInfo.Get(exitinfo::elapsed);
    int32_t daily = best.Get(limits::dailyMinutes);
    door.exitInfo.Set(exitinfo::timeLimit,
                      static_cast<uint16_t>(elapsed < 0 || daily > elapsed ? daily - elapsed : 1));
    door.exitInfo.Set(exitinfo::downloadLimit, best.Get(LimitForSpeed(door.exitInfo.Get(exitinfo::baud))));
  }
  door.exitInfo.Set(exitinfo::security, newSecurity);
}

}  // namespace qova::rt
