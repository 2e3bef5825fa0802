// The host's clock as the door's texts: the date and the time of day.
#pragma once

#include "util/pstring.h"

namespace qova::rt {

// Today's date as MM-DD-YY.
PString DateString();
// HH:MM, then :SS if withSeconds, then .hh if withHundredths.
PString TimeString(bool withSeconds, bool withHundredths);

}  // namespace qova::rt
