// Not built yet: the seams of this module do nothing until it lands.
#include "comm/door_console.h"


void InstallDoorConsole() {}
void RestoreLocalConsole() {}
void Write(const PString&) {}
void Write(std::string_view) {}
void WriteChar(uint8_t) {}
void WriteNum(int32_t) {}
void WriteLn(const PString&) {}
void WriteLn(std::string_view) {}
PString ReadLn(uint8_t) { return {}; }
void ConsoleWriteBuffer(const uint8_t*, int) {}
void SetAbortKeys(const PString&) {}
bool AbortRequested() { return false; }
uint8_t TakeAbortKey() { return 0; }
