// Not built yet: the seams of this module do nothing until it lands.
#include "sysop/control_codes.h"


PString ControlCodeFilter(uint8_t ch) { return PString::Char(ch); }
