// Language prompts from the caller's LANGUAGE.RA record and .RAL prompt file.
#pragma once

#include <cstdint>

#include "core/state/language_state.h"
#include "util/pstring.h"

bool ReadLanguageRecord(uint8_t number, services::LanguageRecord* record);
void LoadLanguage();
PString GetPrompt(uint16_t n);
void CloseLanguage();
// The current language's name and text directory.
PString LanguageName();
PString LanguageTextPath();
