// Language prompts from the caller's LANGUAGE.RA record and .RAL prompt file.
#pragma once

#include <cstdint>

#include "core/records/record_image.h"
#include "util/pstring.h"

namespace qova::rt {

namespace services {
inline constexpr std::size_t kLanguageRecordSize = 466;
using LanguageRecord = records::Image<kLanguageRecordSize>;
}  // namespace services

bool ReadLanguageRecord(uint8_t number, services::LanguageRecord* record);
void LoadLanguage();
// Where LoadLanguage would find LANGUAGE.RA (start directory, then the RA
// directory); "" when in neither.
PString LanguageFilePath();
// The built-in English prompts alone, quietly: for a call from a board that
// has no LANGUAGE.RA to offer (language 0, "Default", no prompt file).
void UseBuiltInPrompts();
PString GetPrompt(uint16_t n);
void CloseLanguage();
// The current language's name and text directory.
PString LanguageName();
PString LanguageTextPath();
// A fresh door: the record empty, no prompt file (an open one is forgotten,
// not closed).
void ResetLanguage();

}  // namespace qova::rt
