// Run state of a chat between the sysop and the caller.
#pragma once

#include <array>
#include <cstdint>

namespace qova::rt {

namespace sysop {

// A chat row holds at most 79 characters: the 80th column is never written,
// so neither terminal wraps on its own.
inline constexpr int kChatRowWidth = 79;

struct ChatState {
  bool active = false;         // a chat runs
  bool endRequested = false;   // the door asked the running chat to end
  bool keyOff = false;         // Alt-C is an ordinary key for the door, not a chat
  // The row typed so far since the last line end: each character with the
  // colour of the side that typed it, so a word wrapped to the next row
  // keeps its colour.
  std::array<uint8_t, kChatRowWidth> rowChars{};
  std::array<uint8_t, kChatRowWidth> rowAttrs{};
  uint8_t rowLength = 0;
};

}  // namespace sysop

}  // namespace qova::rt
