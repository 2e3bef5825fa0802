// Not built yet: the seams of this module do nothing until it lands.
#include "comm/terminal.h"


Emulation CurrentEmulation() { return Emulation::kPlain; }
void SetForeground(uint8_t) {}
void SetBackground(uint8_t) {}
void LowIntensity() {}
void HighIntensity() {}
void SyncAttr() {}
void DoorGotoXY(uint8_t, uint8_t) {}
void DoorClrScr() {}
void DoorClrEol() {}
void RepeatChar(uint8_t, uint8_t) {}
void ShowNodeMessages() {}
uint8_t WhereX() { return 1; }
uint8_t WhereY() { return 1; }
uint8_t TextWindowRows() { return 25; }
