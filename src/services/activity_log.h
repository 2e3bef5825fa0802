// The BBS's activity log.
#pragma once

#include "util/pstring.h"

void WriteLogLine(const PString& text);
