// How long a caller has to log in at door-node: a minute, as the door gives
// a silent caller; and a minute as door-node counts a call's. The end-to-end tests' seam that shortens the door's
// minutes (the variable in src/platform/linux/test_minute_seam.h, 100 to
// 60000 ms) shortens this one too, so a test of a silent caller takes
// seconds; no BBS sets it.
#pragma once

#include <chrono>
#include <cstdlib>

#include "cli/number_option.h"

namespace doornode {

// A minute, as door-node counts a call's minutes.
inline std::chrono::milliseconds MinuteLength() {
  const char* seam = std::getenv("DOOR_TEST_SEAM_MINUTE_MS");
  return std::chrono::milliseconds(cli::ParseNumber(seam ? seam : "", 100, 60000).value_or(60000));
}

inline std::chrono::milliseconds LoginTime() { return MinuteLength(); }

}  // namespace doornode
