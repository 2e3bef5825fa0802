// Finding the few bytes of a text that may start a code: the output
// filters look at every byte a file shows, and most of them are plain.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace bytescan {

// How many bytes from the start are certainly neither below `low` (at most
// 128) nor equal to `other`, counted eight at a time: the byte at the
// answer (if any is left) is where a closer look must begin, and it may
// still turn out plain.
inline std::size_t ClearPrefix(const uint8_t* bytes, std::size_t n, uint8_t low, uint8_t other) {
  constexpr uint64_t kOnes = 0x0101010101010101ull;
  constexpr uint64_t kHighs = 0x8080808080808080ull;
  const uint64_t lows = kOnes * low;
  const uint64_t others = kOnes * other;
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t w;
    std::memcpy(&w, bytes + i, 8);
    const uint64_t below = (w - lows) & ~w & kHighs;  // a byte under `low`
    const uint64_t same = w ^ others;
    const uint64_t equal = (same - kOnes) & ~same & kHighs;  // a byte equal to `other`
    if ((below | equal) != 0) break;
  }
  return i;
}

}  // namespace bytescan
