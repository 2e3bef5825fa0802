// Not built yet: the seams of this module do nothing until it lands.
#include "services/display_file.h"


uint8_t DisplayFile(const PString&, const PString&, bool) { return 1; }
