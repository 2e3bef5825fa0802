// Run state of the caller's port.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace qova::rt {

namespace comm {
inline constexpr uint16_t kNoPort = 255;
// The door-side gathering of sends while a batch is open (see SendBatch).
inline constexpr std::size_t kSendBatchSize = 1024;
struct PortState {
  uint16_t fossilPort = kNoPort;  // FOSSIL port number (0 = COM1); 255 = none
  int batchDepth = 0;             // open SendBatch scopes
  std::size_t batched = 0;        // bytes gathered, not yet handed to the driver
  std::array<uint8_t, kSendBatchSize> batch{};
};
}  // namespace comm

}  // namespace qova::rt
