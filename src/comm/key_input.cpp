// Not built yet: the seams of this module do nothing until it lands.
#include "comm/key_input.h"


bool KeyAvailable() { return false; }
uint8_t ReadKey() { return 13; }
uint8_t WaitForKey(const PString& keys) { return keys.front(); }
void PutBackKey(uint8_t) {}
