// Dates in the caller's format and flag sets as marks.
#pragma once

#include <cstdint>

#include "util/pstring.h"

namespace qova::rt {

PString FormatDate(const PString& date, uint8_t format);
PString FlagString(uint8_t flags);

}  // namespace qova::rt
