// Run state of the PC screen services.
#pragma once

namespace comm {
struct ScreenServicesState {
  // No multitasker interface exists on this host; the time-slice release is the host's.
  bool desqviewPresent = false;
};
}  // namespace comm
