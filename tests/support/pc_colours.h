// The test host's own chart (kit-test/judge/pc_colours.h), written from the
// format, not from the door's code, under the name the tests know it by.
#pragma once

#include "kit-test/judge/pc_colours.h"

namespace pc_colours = qova::test::judge::pc_colours;
