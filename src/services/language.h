// Language prompts from the caller's LANGUAGE.RA record and .RAL prompt file.
#pragma once

#include <cstdint>

#include "core/state/language_state.h"
#include "util/pstring.h"

namespace qova::rt {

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

}  // namespace qova::rt
