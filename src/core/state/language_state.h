// Run state of the language prompts: the current LANGUAGE.RA record and the open prompt file.
#pragma once

#include <cstdint>

#include "core/records/record_image.h"

namespace services {
inline constexpr std::size_t kLanguageRecordSize = 466;
using LanguageRecord = records::Image<kLanguageRecordSize>;
struct LanguageState {
  LanguageRecord record;         // the current language
  int promptHandle = -1;         // the open .RAL file (host handle), -1 = none
  uint16_t promptCount = 0;      // 0 whenever no prompt file is open
};
}  // namespace services
