// Not built yet: the seams of this module do nothing until it lands.
#include "services/language.h"


bool ReadLanguageRecord(uint8_t, services::LanguageRecord*) { return false; }
void LoadLanguage() {}
PString GetPrompt(uint16_t) { return {}; }
void CloseLanguage() {}
PString LanguageName() { return {}; }
PString LanguageTextPath() { return {}; }
