// The test host: a virtual clock that moves only when the door waits or
// delays, scripted local keys and caller bytes, a fake serial driver that
// records what was sent, screen memory tests read cell by cell, and files in
// a temporary directory.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "platform/host.h"

namespace platform {

class FakeHost;  // defined by the fake host's own sources

}  // namespace platform
