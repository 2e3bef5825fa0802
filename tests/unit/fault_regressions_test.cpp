// Faults first seen in whole calls on the built door (a locked EXITINFO.BBS,
// a caller who never reads), pinned here on the fake host.
#include <gtest/gtest.h>

#include <string>

#include "comm/fossil_port.h"
#include "sysop/watchdogs.h"
#include "support/sysop_fixture.h"

using namespace qova::rt;

namespace {

class FaultRegressionsTest : public sysoptest::SysopTest {};

// The exit handler releases the port before it writes EXITINFO.BBS back; when
// that file is locked elsewhere, the message about it polls the watchdogs
// with no port. That is not a caller who dropped the line: no "Carrier
// lost." in the log. A line that drops before the handler still is.
TEST_F(FaultRegressionsTest, NoCarrierInsideTheExitHandlerIsNotALostCarrier) {
  StartCall(/*local=*/false);
  host_.DropCarrier();
  door.exitHandlerRunning = true;
  EXPECT_EQ(ExitCodeOf([] { RunWatchdogs(); }), -1);
  EXPECT_EQ(Log().find("Carrier lost."), std::string::npos) << Log();

  door.exitHandlerRunning = false;
  EXPECT_EQ(ExitCodeOf([] { RunWatchdogs(); }), 0);
  EXPECT_NE(Log().find("Carrier lost."), std::string::npos) << Log();
}

// A caller who never reads: the line stays up and the driver's queue stays
// full. The drain wait (the exit handler's, before it releases the port)
// must end when the BBS asks the door to stop, as it does on a lost carrier.
TEST_F(FaultRegressionsTest, TheDrainWaitEndsWhenTheBbsAsksTheDoorToStop) {
  StartCall(/*local=*/false);
  host_.SetTransmitBuffer(16, 0);  // nothing ever leaves
  SendString(PString("sixteen bytes..."));  // the queue full
  ASSERT_TRUE(CarrierPresent());
  ASSERT_EQ(PortStatus() & platform::kStatusTxEmpty, 0);
  const uint64_t stopAt = host_.ElapsedMs() + 2000;
  host_.RequestStopAt(stopAt);
  WaitOutputSent();
  EXPECT_GE(host_.ElapsedMs(), stopAt);
  EXPECT_LT(host_.ElapsedMs(), stopAt + 100);
  EXPECT_GT(host_.TransmitQueued(), 0u);
}

}  // namespace
