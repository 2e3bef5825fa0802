// Not built yet: the seams of this module do nothing until it lands.
#include "services/activity_log.h"


void WriteLogLine(const PString&) {}
