// Run state of the language prompts: the current LANGUAGE.RA record and the
// open prompt file. Private to the language module (language.*), reached by
// tests through the test-only seam below.
#pragma once

#include <cstdint>
#include <vector>

#include "services/language.h"

namespace qova::rt {

namespace services {
// The most of a .RAL file a prompt can reach: the position word of prompt
// 65535, the highest number a count can name (every position and text lies
// below it).
inline constexpr std::size_t kPromptImageLimit = 2 * 65535 + 2;
struct LanguageState {
  LanguageRecord record;         // the current language
  int promptHandle = -1;         // the open .RAL file (host handle), -1 = none
  uint16_t promptCount = 0;      // 0 whenever no prompt file is open
  // The open prompt file's bytes up to kPromptImageLimit, read at the open
  // (its deny-write sharing, held until it is closed, keeps it as read),
  // and its size then: the last prompt runs to the end of the file.
  std::vector<uint8_t> promptImage;
  int64_t promptFileSize = 0;
};

// Test-only: the state itself, to set a case up and read it back.
LanguageState& LanguageStateForTest();
}  // namespace services

}  // namespace qova::rt
