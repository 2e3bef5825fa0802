// Texts for the tests that compare two ways of showing the same bytes: a
// long text made of pieces drawn from a list, the same for the same seed.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace testtext {

inline std::string PieceMix(const std::vector<std::string_view>& pieces, int count, uint32_t seed) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    seed = seed * 1103515245u + 12345u;
    text += pieces[(seed >> 16) % pieces.size()];
  }
  return text;
}

}  // namespace testtext
