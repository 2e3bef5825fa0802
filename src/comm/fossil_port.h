// The caller's serial line through the host's FOSSIL-style driver. While no
// port is selected (fossilPort 255) every operation does nothing.
#pragma once

#include <cstdint>

#include "util/pstring.h"

void SetPort(uint16_t n);
// Initialises the driver; a refusal ends the door (message, three BELs, exit 0).
void OpenPort();
void ClosePort();
uint16_t PortStatus();
// Sends one byte unless there is no carrier, the call is local or no port.
void SendChar(uint8_t ch);
void SendString(const PString& s);
// The bytes as one run: one driver call, whatever its length.
void SendBytes(const uint8_t* bytes, std::size_t n);
uint8_t ReceiveChar();
bool CharWaiting();
bool CarrierPresent();
// Waits until the transmit buffer is empty or the carrier is gone.
void WaitOutputSent();
// Drops pending output; sends a break when MODEM.RA asks for one.
void PurgeOutput();
void SetDtr(bool raise);
