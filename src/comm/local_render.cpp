// Not built yet: the seams of this module do nothing until it lands.
#include "comm/local_render.h"


PString AvatarFilter(uint8_t b) { return PString::Char(b); }
void AnsiRender(uint8_t) {}
void InsertCell() {}
void ScrollArea(bool, uint8_t, uint8_t, uint8_t, uint8_t, uint8_t) {}
void FillArea(uint8_t, uint8_t, uint8_t, uint8_t) {}
void DeleteCell() {}
void RepeatPattern() {}
