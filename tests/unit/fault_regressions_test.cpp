// Faults first seen in whole calls on the built door (line drops, stop
// signals, locked files), pinned here on the fake host.
#include <gtest/gtest.h>

#include <string>

#include "sysop/watchdogs.h"
#include "support/sysop_fixture.h"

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

}  // namespace
