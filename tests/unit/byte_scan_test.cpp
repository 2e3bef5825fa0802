// The word-at-a-time scan for the bytes that may start a code: its answer is
// the first such byte exactly, wherever it falls in a word or after the
// last whole word, and every byte above is passed over.
#include "util/byte_scan.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

std::size_t FirstOne(const std::vector<uint8_t>& b, uint8_t low, uint8_t other) {
  for (std::size_t i = 0; i < b.size(); ++i)
    if (b[i] < low || b[i] == other) return i;
  return b.size();
}

TEST(ByteScan, ClearPrefixEndsAtTheFirstByteBelowLowOrEqualToOther) {
  const struct {
    uint8_t low, other;
  } sets[] = {{27, '`'}, {26, 25}, {14, 13}, {1, 0xFF}, {128, 0x80}};
  uint32_t seed = 1;
  for (const auto& set : sets) {
    for (std::size_t length = 0; length <= 40; ++length) {
      for (int round = 0; round < 30; ++round) {
        std::vector<uint8_t> b(length);
        for (auto& x : b) {
          seed = seed * 1103515245u + 12345u;
          // Mostly bytes at or above low (high CP437 ones among them), a
          // few below it and a few equal to other.
          const uint32_t r = (seed >> 16) % 64;
          x = r == 0 ? static_cast<uint8_t>(set.low - 1) : r == 1 ? set.other
                                                           : static_cast<uint8_t>(set.low + (seed >> 8) % (256 - set.low));
        }
        ASSERT_EQ(bytescan::ClearPrefix(b.data(), b.size(), set.low, set.other), FirstOne(b, set.low, set.other))
            << "low " << int(set.low) << ", length " << length << ", round " << round;
      }
    }
  }
}

}  // namespace
