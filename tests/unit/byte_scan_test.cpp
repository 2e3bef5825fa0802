// The sixteen-at-a-time scan for the bytes that may start a code: its answer
// is the first byte of the set exactly, wherever it falls among the
// sixteen-byte steps or in the overlapping last one, and every other byte,
// the C0 ones beside the set's included, is passed over.
#include "util/byte_scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

using namespace qova::rt;

namespace {

template <std::size_t K>
std::size_t FirstOne(const std::vector<uint8_t>& b, const uint8_t (&set)[K]) {
  for (std::size_t i = 0; i < b.size(); ++i)
    if (std::find(std::begin(set), std::end(set), b[i]) != std::end(set)) return i;
  return b.size();
}

template <uint8_t... Set>
void CheckSet(uint32_t& seed) {
  static constexpr uint8_t set[] = {Set...};
  constexpr std::size_t K = sizeof...(Set);
  for (std::size_t length = 0; length <= 70; ++length) {
    for (int round = 0; round < 30; ++round) {
      std::vector<uint8_t> b(length);
      for (auto& x : b) {
        seed = seed * 1103515245u + 12345u;
        // Mostly any byte (line ends and high CP437 ones among them), now
        // and then one of the set.
        const uint32_t r = (seed >> 16) % 64;
        x = r == 0 ? set[(seed >> 8) % K] : static_cast<uint8_t>(seed >> 8);
      }
      ASSERT_EQ(bytescan::FirstOf<Set...>(b.data(), b.size()), FirstOne(b, set))
          << "set of " << K << " starting " << int(set[0]) << ", length " << length << ", round " << round;
    }
  }
}

TEST(ByteScan, FirstOfFindsTheFirstByteOfTheSet) {
  uint32_t seed = 1;
  CheckSet<'`', 1, 6, 7, 11, 23, 24, 26>(seed);  // the control-code filter's
  CheckSet<12, 22, 25>(seed);                      // the AVATAR filter's
  CheckSet<0xFF>(seed);
  CheckSet<0>(seed);
  CheckSet<13, 10, 0x80, 'a'>(seed);
}

}  // namespace
