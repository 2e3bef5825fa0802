// Hanging up on the caller, on the built door: lowering DTR is no purge, so
// what the door wrote just before the hang-up reaches the caller before the
// line closes; a caller who reads nothing holds the hang-up only a few
// seconds.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "ra-files/bbstree.h"
#include "support/sysop_seat_call.h"

using namespace qova::rt;

namespace {

using Clock = std::chrono::steady_clock;

const std::string kAltF1 = "\x1b[1;3P";
const std::string kGoodbye = "The sysop says goodbye: this line is the last before the hang-up.";

// The sysop's command 1 shows BYE, a text file that ends in the hang-up code.
void SysopCommandHangsUp(e2e::SysopSeatCall& call) {
  bbstree::WriteText(call.DoorDir() + "BYE.ASC", "\r\n" + kGoodbye + "\x0bX");
  call.ChangeConfig([](ConfigImage& config) { config.Set(config::sysopMacro1, PString("#BYE")); });
}

TEST(HangUpE2E, TextWrittenJustBeforeTheHangUpCodeReachesTheCaller) {
  e2e::SysopSeatCall call;
  SysopCommandHangsUp(call);
  call.Start();
  ASSERT_TRUE(call.WaitCaller("Enter Rumour")) << call.CallerTail();
  ASSERT_TRUE(call.WaitSysopRow(25, "[F9]=Help"));
  const std::size_t from = call.Caller().Received().size();
  call.Door().SysopTypes(kAltF1);
  ASSERT_TRUE(call.Until([&] { return call.Caller().Closed(); }, 15000)) << "the caller's line stayed open";
  EXPECT_NE(call.Caller().Received().find(kGoodbye, from), std::string::npos)
      << "the caller got: " << call.CallerTail();
  EXPECT_EQ(call.WaitExit(), 0);
  EXPECT_NE(call.Log().find("Carrier lost."), std::string::npos) << call.Log();
}

// The caller's terminal takes nothing (it never reads, from the first byte
// on), and the sysop hangs up (Alt-H): the hang-up waits for the caller only
// a few seconds, not the minute after which output that stands still counts
// as a lost carrier.
TEST(HangUpE2E, ACallerWhoNeverReadsHoldsTheHangUpOnlyAFewSeconds) {
  e2e::SysopSeatCall call;
  call.Start();
  ASSERT_TRUE(call.Door().WaitSysopRow(18, "Enter Rumour"));
  ASSERT_TRUE(call.Door().WaitSysopRow(25, "[F9]=Help"));
  const auto pressed = Clock::now();
  call.Door().SysopTypes("\x1bh");
  EXPECT_EQ(call.Door().Wait(30000), 0);
  EXPECT_LT(Clock::now() - pressed, std::chrono::seconds(15));
  // What the door had handed over is still there for the caller to read.
  EXPECT_TRUE(call.Caller().WaitClosed(5000));
  EXPECT_NE(call.Caller().Received().find("Enter Rumour"), std::string::npos) << call.CallerTail();
}

}  // namespace
