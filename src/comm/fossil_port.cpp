// The caller's serial line through the host's FOSSIL-style driver. Each
// operation is one driver call with the tests around it; while no port is
// selected (comm::kNoPort) every operation does nothing and returns 0.
#include "comm/fossil_port.h"

#include <array>
#include <cstring>
#include <exception>

#include "comm/door_console.h"
#include "core/door_exit.h"
#include "core/call_facts.h"
#include "platform/host.h"

namespace qova::rt {

namespace {

// The door-side gathering of sends while a batch is open (see SendBatch).
constexpr std::size_t kSendBatchSize = 1024;

struct PortState {
  uint16_t fossilPort = comm::kNoPort;  // FOSSIL port number (0 = COM1)
  int batchDepth = 0;                   // open SendBatch scopes
  std::size_t batched = 0;              // bytes gathered, not yet handed to the driver
  std::array<uint8_t, kSendBatchSize> batch{};
};
PortState port;

bool NoPort() { return port.fossilPort == comm::kNoPort; }
uint16_t Port() { return port.fossilPort; }

// Hands what a batch gathered to the driver: one call.
void FlushBatch() {
  if (port.batched == 0) return;
  const std::size_t n = port.batched;
  port.batched = 0;
  platform::TheLine().FossilSendBlock(Port(), port.batch.data(), n);
}

// A call on the port other than a send: what was gathered goes first.
platform::Host& PortHost() {
  FlushBatch();
  return platform::TheHost();
}

// Between two status reads while waiting for the output to drain: the
// host waits up to this long for the bytes to leave, so the wait does not
// spin (the test host moves its clock by it; the Linux host returns as soon
// as the caller has taken them).
constexpr unsigned kDrainStepMs = 5;
// The length of the line break sent after a purge, and the pause after it.
constexpr unsigned kBreakMs = 250;

}  // namespace

uint16_t comm::SelectedPort() { return port.fossilPort; }

void comm::ResetPort() { port = PortState{}; }

void SetPort(uint16_t n) {
  FlushBatch();
  port.fossilPort = n;
}

void OpenPort() {
  if (NoPort()) return;
  if (PortHost().Line().FossilInit(Port()) == platform::kFossilSignature) return;
  WriteLn(std::string_view("Unable to initialize fossil driver!!"));
  Write(std::string_view("\a\a\a"));
  EndDoor(0);
}

void ClosePort() {
  if (NoPort()) return;
  PortHost().Line().FossilDeinit(Port());
}

uint16_t PortStatus() {
  if (NoPort()) return 0;
  return PortHost().Line().FossilStatus(Port());
}

void SendChar(uint8_t ch) { SendBytes(&ch, 1); }

void SendString(const PString& s) { SendBytes(s.data(), s.size()); }

void SendBytes(const uint8_t* bytes, std::size_t n) {
  if (NoPort() || door.localOnly || n == 0) return;
  if (port.batchDepth > 0) {
    if (port.batched + n > port.batch.size()) FlushBatch();
    if (n <= port.batch.size()) {
      std::memcpy(port.batch.data() + port.batched, bytes, n);
      port.batched += n;
      return;
    }
  }
  // One driver call for the run: it drops whatever the carrier is no
  // longer there for, so output to a caller who has gone is lost as it
  // comes; ending the door is the watchdog's business.
  platform::TheLine().FossilSendBlock(Port(), bytes, n);
}

void FlushSends() { FlushBatch(); }

SendBatch::SendBatch() { ++port.batchDepth; }

SendBatch::~SendBatch() noexcept(false) {
  --port.batchDepth;
  if (port.batched == 0) return;
  // When the door is ending (an exception on its way up), what was sent
  // before it still goes first; a failure to send it then must not stop
  // the door's own way out.
  if (std::uncaught_exceptions() == 0) {
    FlushBatch();
    return;
  }
  try {
    FlushBatch();
  } catch (...) {
    port.batched = 0;
  }
}

uint8_t ReceiveChar() {
  if (NoPort()) return 0;
  return PortHost().Line().FossilReceive(Port());
}

namespace {

// The status for the carrier and received data only: the driver is not
// made to ask whether the caller has taken everything sent.
uint16_t LineStatus() {
  if (NoPort()) return 0;
  return PortHost().Line().FossilLineStatus(Port());
}

}  // namespace

bool CharWaiting() { return (LineStatus() & platform::kStatusDataReady) != 0; }

bool CarrierPresent() { return (LineStatus() & platform::kStatusCarrier) != 0; }

void WaitOutputSent() {
  if (NoPort()) return;
  platform::Host& host = platform::TheHost();
  constexpr uint16_t kMask = platform::kStatusTxEmpty | platform::kStatusCarrier;
  // The BBS asking the door to stop counts as the carrier going: a caller
  // who stopped reading keeps the line up and the queue full for ever, and
  // must not hold the door here.
  while ((PortStatus() & kMask) == platform::kStatusCarrier && !host.Clock().StopRequested())
    host.Line().FossilWaitSent(Port(), kDrainStepMs);
}

void PurgeOutput() {
  if (NoPort()) return;
  platform::Host& host = PortHost();
  host.Line().FossilPurgeOutput(Port());
  if (!door.modem.Get(modem::breakOnPurge)) return;
  host.Line().FossilBreak(Port(), true);
  host.Clock().Delay(kBreakMs);
  host.Line().FossilBreak(Port(), false);
  host.Clock().Delay(kBreakMs);
}

void SetDtr(bool raise) {
  if (NoPort()) return;
  PortHost().Line().FossilDtr(Port(), raise);
}

}  // namespace qova::rt
