// The built door's save while another process holds a read lock on
// RUMOUR.LCK (the test's own descriptor): what the door wrote before the
// wait reaches the caller, a caller who hangs up meanwhile ends the call at
// once, and a lock given up lets the save go through.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "support/read_lock.h"
#include "support/rumour_screens.h"
#include "support/sysop_seat_call.h"

namespace {

using Clock = std::chrono::steady_clock;
using testlocks::ReadLockHolder;

// The caller types a rumour and saves it while the lock is held: the door
// has shown "Saving Rumour" and waits.
void SaveWhileLocked(e2e::SysopSeatCall& call, ReadLockHolder& lock) {
  call.Start();
  ASSERT_TRUE(lock.Holding());
  ASSERT_TRUE(call.WaitCaller("Enter Rumour")) << call.CallerTail();
  ASSERT_TRUE(call.WaitCaller(e2e::kRumourPromptAnsi)) << call.CallerTail();
  const std::size_t typed = call.Caller().Received().size();
  call.Caller().Send("held up\r");
  ASSERT_TRUE(call.WaitCaller("SAVE", 15000, typed)) << call.CallerTail();
  ASSERT_TRUE(call.WaitCaller(e2e::kRumourSelector, 15000, typed)) << call.CallerTail();
  call.Caller().Send("\r");
  ASSERT_TRUE(call.WaitCaller("Saving Rumour", 10000)) << call.CallerTail();
  // Still waiting a while later: nothing saved at any time meanwhile.
  EXPECT_FALSE(call.Until([&] { return !e2e::ReadFile(call.RumourFile()).empty(); }, 500))
      << e2e::ReadFile(call.RumourFile());
  EXPECT_EQ(e2e::ReadFile(call.RumourFile()), "");
}

TEST(LockWaitE2E, ACallerWhoHangsUpDuringTheWaitEndsTheCall) {
  e2e::SysopSeatCall call;
  ReadLockHolder lock(call.DoorDir() + "RUMOUR.LCK");
  SaveWhileLocked(call, lock);
  const auto hungUp = Clock::now();
  call.Caller().Close();
  EXPECT_EQ(call.WaitExit(15000), 0);
  EXPECT_LT(Clock::now() - hungUp, std::chrono::seconds(10));
  EXPECT_EQ(e2e::ReadFile(call.RumourFile()), "");
  EXPECT_NE(call.Log().find("Carrier lost."), std::string::npos) << call.Log();
  for (const auto& e : std::filesystem::directory_iterator(call.DoorDir())) {
    const std::string name = e.path().filename();
    EXPECT_EQ(name.rfind("RUMOUR.DAT.", 0), std::string::npos) << name << ": the save's new file was left";
  }
}

TEST(LockWaitE2E, ALockGivenUpLetsTheSaveGoThrough) {
  e2e::SysopSeatCall call;
  ReadLockHolder lock(call.DoorDir() + "RUMOUR.LCK");
  SaveWhileLocked(call, lock);
  const std::size_t from = call.Caller().Received().size();
  lock.Release();
  ASSERT_TRUE(call.WaitCaller("Rumour Saved", 10000, from)) << call.CallerTail();
  EXPECT_EQ(e2e::ReadFile(call.RumourFile()), std::string(26, ' ') + "held up\r\n");
}

}  // namespace
