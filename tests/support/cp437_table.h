// The test host's own chart (kit-test/judge/cp437_table.h), written from the
// format, not from the door's code, under the name the tests know it by.
#pragma once

#include "kit-test/judge/cp437_table.h"

namespace cp437_table = qova::test::judge::cp437_table;
