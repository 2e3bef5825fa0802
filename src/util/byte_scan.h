// Finding the few bytes of a text that may start a code: the output
// filters look at every byte a file shows, and most of them are plain.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace bytescan {

// How many bytes from the start are neither below `low` (at most 128) nor
// equal to `other`: the byte at the answer, if any is left, is the first
// that is, where a closer look must begin (it may still turn out plain).
// Sixteen bytes are passed over together while none of them is such a
// byte; then eight are looked at together, and in a word that holds one the
// lowest flagged byte is exact (a borrow only runs upwards), so the answer
// is too.
inline std::size_t ClearPrefix(const uint8_t* bytes, std::size_t n, uint8_t low, uint8_t other) {
  constexpr uint64_t kOnes = 0x0101010101010101ull;
  constexpr uint64_t kHighs = 0x8080808080808080ull;
  const uint64_t lows = kOnes * low;
  const uint64_t others = kOnes * other;
  std::size_t i = 0;
  // Sixteen at a time first, as one vector of bytes, while none is found.
  using Bytes16 = uint8_t __attribute__((vector_size(16)));
  const Bytes16 low16 = Bytes16{} + low, other16 = Bytes16{} + other;
  for (; i + 16 <= n; i += 16) {
    Bytes16 v;
    std::memcpy(&v, bytes + i, 16);
    const auto found = (v < low16) | (v == other16);
    uint64_t halves[2];
    std::memcpy(halves, &found, 16);
    if ((halves[0] | halves[1]) != 0) break;
  }
  for (; i + 8 <= n; i += 8) {
    uint64_t w;
    std::memcpy(&w, bytes + i, 8);
    if constexpr (std::endian::native == std::endian::big) w = __builtin_bswap64(w);
    const uint64_t below = (w - lows) & ~w & kHighs;  // a byte under `low`
    const uint64_t same = w ^ others;
    const uint64_t equal = (same - kOnes) & ~same & kHighs;  // a byte equal to `other`
    if ((below | equal) != 0) return i + static_cast<std::size_t>(std::countr_zero(below | equal)) / 8;
  }
  for (; i < n; ++i)
    if (bytes[i] < low || bytes[i] == other) return i;
  return n;
}

}  // namespace bytescan
