// The test host's own chart (kit-test/judge/avatar_format.h), written from the
// format, not from the door's code, under the name the tests know it by.
#pragma once

#include "kit-test/judge/avatar_format.h"

namespace avatar_format = qova::test::judge::avatar_format;
