// Run state of the sysop status line (the page itself is exitInfo.statusLine).
#pragma once

#include <cstdint>

namespace qova::rt {

namespace sysop {
struct StatusState {
  uint16_t shownMinutes = 0;     // minutes-left value last drawn on page 1
  uint8_t shownChatWish = 0;     // chat-request byte last drawn on page 1
  uint32_t clockDrawnAt = 0;     // tick count when page 4's clock was last drawn
};
}  // namespace sysop

}  // namespace qova::rt
