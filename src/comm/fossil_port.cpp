// Not built yet: the seams of this module do nothing until it lands.
#include "comm/fossil_port.h"


void SetPort(uint16_t) {}
void OpenPort() {}
void ClosePort() {}
uint16_t PortStatus() { return 0; }
void SendChar(uint8_t) {}
void SendString(const PString&) {}
void SendBytes(const uint8_t*, std::size_t) {}
uint8_t ReceiveChar() { return 0; }
bool CharWaiting() { return false; }
bool CarrierPresent() { return false; }
void WaitOutputSent() {}
void PurgeOutput() {}
void SetDtr(bool) {}
