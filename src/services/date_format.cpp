// Not built yet: the seams of this module do nothing until it lands.
#include "services/date_format.h"


PString FormatDate(const PString& date, uint8_t) { return date; }
PString FlagString(uint8_t) { return {}; }
