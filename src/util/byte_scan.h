// Finding the few bytes of a text that may start a code: the output
// filters look at every byte a file shows, and most of them are plain.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace qova::rt {

namespace bytescan {

// Where the first of the bytes equal to one of `Set` stands among the n
// (n when none is). Sixteen bytes are looked at together: first a quick
// look for any byte below the set's highest control byte or equal to one of
// its others, which plain text (letters, CP437 lines and shades) never
// holds, and only where that finds one, a comparison with every byte of the
// set. The sixteen that end the text are looked at last, overlapping those
// before them, so that only a text shorter than sixteen is looked at a byte
// at a time.
template <uint8_t... Set>
inline std::size_t FirstOf(const uint8_t* bytes, std::size_t n) {
  using Bytes16 = uint8_t __attribute__((vector_size(16)));
  constexpr uint8_t kBelow = std::max({static_cast<uint8_t>(Set < 0x20 ? Set + 1 : 0)...});
  // Whether any of the sixteen is flagged; the place of the first flagged.
  auto any = [](const auto& flags) {
    uint64_t halves[2];
    std::memcpy(halves, &flags, 16);
    return (halves[0] | halves[1]) != 0;
  };
  auto firstFlagged = [](const auto& flags) -> std::size_t {
    uint64_t halves[2];
    std::memcpy(halves, &flags, 16);
    if constexpr (std::endian::native == std::endian::big) {
      halves[0] = __builtin_bswap64(halves[0]);
      halves[1] = __builtin_bswap64(halves[1]);
    }
    if (halves[0] != 0) return static_cast<std::size_t>(std::countr_zero(halves[0])) / 8;
    return 8 + static_cast<std::size_t>(std::countr_zero(halves[1])) / 8;
  };
  if (n < 16) {
    for (std::size_t i = 0; i < n; ++i)
      if (((bytes[i] == Set) || ...)) return i;
    return n;
  }
  for (std::size_t i = 0;; i += 16) {
    // The last sixteen overlap bytes already passed over: none of those is
    // in the set, so the first found is still the first.
    const bool last = i + 16 >= n;
    if (last) i = n - 16;
    Bytes16 v;
    std::memcpy(&v, bytes + i, 16);
    auto maybe = v < kBelow;
    ((Set >= 0x20 ? (maybe |= v == Set, 0) : 0), ...);
    if (any(maybe)) {
      auto found = v == v + 1;  // none yet
      ((found |= v == Set), ...);
      if (any(found)) return i + firstFlagged(found);
    }
    if (last) return n;
  }
}

}  // namespace bytescan

}  // namespace qova::rt
