// Run state of the caller's port.
#pragma once

#include <cstdint>

namespace comm {
inline constexpr uint16_t kNoPort = 255;
struct PortState {
  uint16_t fossilPort = kNoPort;  // FOSSIL port number (0 = COM1); 255 = none
};
}  // namespace comm
