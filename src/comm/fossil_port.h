// The caller's serial line through the host's FOSSIL-style driver. While no
// port is selected (comm::kNoPort) every operation does nothing.
#pragma once

#include <cstdint>

#include "util/pstring.h"

namespace qova::rt {

namespace comm {
// The port number SetPort gives while no port is selected.
inline constexpr uint16_t kNoPort = 255;
// The FOSSIL port the door's line goes through (0 = COM1), kNoPort while none.
uint16_t SelectedPort();
// No port selected and nothing gathered for one: the state a door starts in.
void ResetPort();
}  // namespace comm

void SetPort(uint16_t n);
// Initialises the driver; a refusal ends the door (message, three BELs, exit 0).
void OpenPort();
void ClosePort();
uint16_t PortStatus();
// Sends one byte unless there is no carrier, the call is local or no port.
void SendChar(uint8_t ch);
void SendString(const PString& s);
// The bytes as one run: one driver call, whatever its length (while a
// batch is open, gathered into the batch's one call).
void SendBytes(const uint8_t* bytes, std::size_t n);

// Hands what an open batch gathered to the driver now: before the door
// waits for anything (a key, a tick), so nothing it sent waits with it.
void FlushSends();

// While one is open, the sends of the door (text runs, colour changes,
// cursor moves) are gathered door-side and reach the driver together, in
// the order they were made: when the batch closes, when it is full, and
// before any other call on the port (a status read, a receive, a purge, a
// change of DTR) and before every key poll and wait (FlushSends), so the
// driver never sees a call out of order, every carrier check finds what
// was sent before it and no text waits door-side while the door waits. The
// console opens one for each 128-byte piece it handles; batches nest, and
// each hands on what it gathered when it closes.
class SendBatch {
 public:
  SendBatch();
  ~SendBatch() noexcept(false);
  SendBatch(const SendBatch&) = delete;
  SendBatch& operator=(const SendBatch&) = delete;
};
uint8_t ReceiveChar();
bool CharWaiting();
bool CarrierPresent();
// Waits until the transmit buffer is empty or the carrier is gone.
void WaitOutputSent();
// Drops pending output; sends a break when MODEM.RA asks for one.
void PurgeOutput();
void SetDtr(bool raise);

}  // namespace qova::rt
