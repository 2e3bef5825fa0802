// The watchdogs: minutes charged from the clock ticks with the caller's
// warnings and the end at 0, time given and taken by the sysop, midnight,
// the carrier and the stop request, a frozen clock while a child runs, and
// the inactivity warning and disconnect of the key poll.
#include "door/door_hooks.h"
#include "sysop/watchdogs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "comm/key_input.h"
#include "support/sysop_fixture.h"
#include "sysop/watchdog_state.h"

using namespace qova::rt;

namespace {

// At about 18.2 ticks a second, 60100 ms is some 1094 ticks, so one advance crosses the 1092-tick
// minute once whichever way the ticks round. Five of them make about 5471 ticks, still five
// minutes and not six.
constexpr uint64_t kMinuteMs = 60100;  // a little over 1092 ticks
// 1092 ticks of 65536 / 1193180 seconds: a minute of the door's clock.
constexpr uint64_t kTickMinuteMs = 1092ull * 65536000 / 1193180;


std::vector<uint16_t> g_hookCalls;
void RecordTimeLeft(uint16_t minutes) { g_hookCalls.push_back(minutes); }

class WatchdogsTest : public sysoptest::SysopTest {
 protected:
  // A new fixture object is built for each test, while g_hookCalls outlives it, so clearing here
  // keeps one test's calls out of the next.
  WatchdogsTest() { g_hookCalls.clear(); }

  uint16_t MinutesLeft() const { return door.exitInfo.Get(exitinfo::timeLimit); }
  int16_t Elapsed() const { return door.exitInfo.Get(exitinfo::elapsed); }
};

// ---- Counting ticks -------------------------------------------------------------

TEST_F(WatchdogsTest, CountTicksAddsTheTicksSinceTheLastMeasurement) {
  struct Case {
    const char* name;
    int32_t lastOffset;  // lastTickCount relative to now; 0 = no measurement yet
    bool suspended, counting;
    uint16_t minuteBefore, expectMinute, expectIdle;
  };
  const std::vector<Case> cases = {
      {"first measurement only starts the count", 0, false, true, 0, 0, 0},
      {"both counts grow", -100, false, true, 0, 100, 100},
      {"charging suspended: only idle time", -100, true, true, 0, 0, 100},
      {"idle counting off: only minutes", -100, false, false, 0, 100, 0},
      {"the count went back past midnight", +500, false, true, 0, 0, 0},
      {"16-bit counts wrap", -100, false, true, 65500, 64, 100},
  };
  for (const auto& c : cases) {
    // inactivityTicks is the one count a row does not set, so the expected idle values of 0 and
    // 100 depend on this reset.
    ResetDoor();
    uint32_t now = host_.Clock().Ticks();
    // The sum is made in 64 bits because the offset may be negative. An offset of 0 has to store a
    // plain 0, since that value, and not a last count equal to now, means that nothing has been
    // measured.
    sysop::WatchdogStateForTest().lastTickCount = c.lastOffset == 0 ? 0 : static_cast<uint32_t>(int64_t{now} + c.lastOffset);
    sysop::WatchdogStateForTest().chargingSuspended = c.suspended;
    sysop::WatchdogStateForTest().inactivityCounting = c.counting;
    sysop::WatchdogStateForTest().minuteTicks = c.minuteBefore;
    CountTicks();
    // In the wrapping row 65500 + 100 = 65600, and less 65536 that leaves 64.
    EXPECT_EQ(sysop::WatchdogStateForTest().minuteTicks, c.expectMinute) << c.name;
    EXPECT_EQ(sysop::WatchdogStateForTest().inactivityTicks, c.expectIdle) << c.name;
    // Even the row whose last count lies 500 ticks ahead must end with the present count stored,
    // or polls after midnight would charge nothing until the clock passed the old value again.
    EXPECT_EQ(sysop::WatchdogStateForTest().lastTickCount, now) << c.name;
  }
}

// ---- Minutes charged ----------------------------------------------------------------

TEST_F(WatchdogsTest, EachMinuteIsChargedWithTheHookAndTheDoorEndsAtZero) {
  door.localOnly = true;
  door.exitInfo.Set(exitinfo::timeLimit, 4);
  door.exitInfo.Set(exitinfo::elapsed, 20);
  door.exitInfo.Set(exitinfo::statusLine, 1);
  SetTimeLeftWarning(RecordTimeLeft);
  // The first poll only stores the tick count to measure from; without it the first half minute
  // would not be counted.
  RunWatchdogs();
  for (uint16_t left : {3, 2, 1}) {
    // 30050 ms is about 547 ticks, short of 1092, so the first poll of each pair charges nothing
    // and the second completes the minute.
    host_.AdvanceMs(kMinuteMs / 2);
    RunWatchdogs();
    EXPECT_EQ(MinutesLeft(), left + 1) << "half a minute charges nothing";
    host_.AdvanceMs(kMinuteMs - kMinuteMs / 2);
    RunWatchdogs();
    EXPECT_EQ(MinutesLeft(), left);
    EXPECT_EQ(Cols(25, 23, 28), std::to_string(left) + " mins") << "the status line follows";
  }
  host_.AdvanceMs(kMinuteMs);
  // The charge to 0 calls the hook before it ends the door with exit code 0. ExitCodeOf runs the
  // code in this process, so the recorded calls and the changed fields can be read right after it.
  EXPECT_EQ(ExitCodeOf([] { RunWatchdogs(); }), 0);
  EXPECT_EQ(g_hookCalls, (std::vector<uint16_t>{3, 2, 1, 0}));
  EXPECT_EQ(MinutesLeft(), 0);
  EXPECT_EQ(Elapsed(), 24);
}

TEST_F(WatchdogsTest, ABlockingGapChargesEveryMinuteWithItsOwnHookCall) {
  door.localOnly = true;
  door.exitInfo.Set(exitinfo::timeLimit, 10);
  SetTimeLeftWarning(RecordTimeLeft);
  RunWatchdogs();
  // One poll finds all five minutes at once and has to charge them one at a time. A single
  // deduction of 5 would call the hook once, and could step over the minutes at which WarnTimeLeft
  // has something to say.
  host_.AdvanceMs(5 * kMinuteMs);
  RunWatchdogs();
  EXPECT_EQ(g_hookCalls, (std::vector<uint16_t>{9, 8, 7, 6, 5}));
  EXPECT_EQ(MinutesLeft(), 5);
  EXPECT_EQ(Elapsed(), 5);
}

TEST_F(WatchdogsTest, PollsAcrossMidnightChargeNothingForThatInterval) {
  door.localOnly = true;
  door.exitInfo.Set(exitinfo::timeLimit, 10);
  // The tick count starts again at midnight, so the second poll reads a smaller number than the
  // first and only stores it.
  host_.SetClock(23, 59, 30);
  RunWatchdogs();
  host_.AdvanceMs(kMinuteMs);  // 00:00:30 the next day
  RunWatchdogs();
  EXPECT_EQ(MinutesLeft(), 10);
  EXPECT_EQ(sysop::WatchdogStateForTest().minuteTicks, 0);
  host_.AdvanceMs(kMinuteMs);  // from there on the minutes count again
  RunWatchdogs();
  EXPECT_EQ(MinutesLeft(), 9);
}

TEST_F(WatchdogsTest, FrozenClockWhileAChildRunsCostsNoTime) {
  door.localOnly = true;
  door.exitInfo.Set(exitinfo::timeLimit, 30);
  sysop::WatchdogStateForTest().inactivityCounting = true;
  RunWatchdogs();
  host_.AdvanceMs(kMinuteMs / 2);
  SetChargingSuspended(true);
  RunWatchdogs();
  uint16_t minuteTicksBefore = sysop::WatchdogStateForTest().minuteTicks;
  uint16_t idleBefore = sysop::WatchdogStateForTest().inactivityTicks;
  host_.AdvanceMs(10 * 60000);  // the child runs ten minutes; nothing polls
  // Clearing the flag has to discard the interval since the last poll. Otherwise the next poll
  // would find about 10924 ticks and charge ten minutes.
  SetChargingSuspended(false);
  RunWatchdogs();
  EXPECT_EQ(MinutesLeft(), 30);
  EXPECT_EQ(sysop::WatchdogStateForTest().minuteTicks, minuteTicksBefore);
  EXPECT_EQ(sysop::WatchdogStateForTest().inactivityTicks, idleBefore);
  EXPECT_FALSE(sysop::WatchdogStateForTest().chargingSuspended);

  // Clearing it when it is not set drops nothing.
  SetChargingSuspended(false);
  host_.AdvanceMs(kMinuteMs);
  RunWatchdogs();
  EXPECT_EQ(MinutesLeft(), 29);
}

// ---- Time given and taken -------------------------------------------------------------

TEST_F(WatchdogsTest, AdjustTimeGivesAndTakesWithoutWarnings) {
  door.localOnly = true;
  SetTimeLeftWarning(RecordTimeLeft);
  door.exitInfo.Set(exitinfo::timeLimit, 2);
  door.exitInfo.Set(exitinfo::elapsed, 10);
  RunWatchdogs();

  AdjustTime(1);
  EXPECT_EQ(MinutesLeft(), 3);
  EXPECT_EQ(Elapsed(), 9);

  // A result of -1 means the callable returned and the door goes on.
  EXPECT_EQ(ExitCodeOf([] { AdjustTime(-3); }), -1) << "0 minutes left does not end the door by itself";
  EXPECT_EQ(MinutesLeft(), 0);
  EXPECT_EQ(Elapsed(), 12);
  EXPECT_TRUE(g_hookCalls.empty());

  // The end comes with the next charged minute, which takes the unsigned limit from 0 to 65535.
  // The hook is told 65535, not 0.
  host_.AdvanceMs(kMinuteMs);
  EXPECT_EQ(ExitCodeOf([] { RunWatchdogs(); }), 0);
  EXPECT_EQ(MinutesLeft(), 65535);
  EXPECT_EQ(g_hookCalls, (std::vector<uint16_t>{65535}));
}

// ---- The caller's warnings ---------------------------------------------------------------

// Before the console is installed a write goes to the local screen and,
// byte for byte, to the host's echo: what the hooks wrote, exactly.
TEST_F(WatchdogsTest, TimeLeftWarnings) {
  struct Case {
    uint16_t minutes;
    std::string written;
  };
  const std::vector<Case> cases = {
      {3, "WARNING -- Time remaining: 3 minutes!\a\r\n"},
      {2, "WARNING -- Time remaining: 2 minutes!\a\r\n"},
      {1, "WARNING -- Time remaining: 1 minutes!\a\r\n"},
      {0, "Sorry, daily time limit exceeded -- call back tomorrow.\r\n"},
      {4, ""},
      {10, ""},
      {65535, ""},
  };
  for (const auto& c : cases) {
    // The echo only grows, so the text past its earlier length is what this one call wrote.
    std::string before = host_.Echoed();
    WarnTimeLeft(c.minutes);
    EXPECT_EQ(host_.Echoed().substr(before.size()), c.written) << c.minutes;
  }
}

TEST_F(WatchdogsTest, InactivityWarningAndDisconnect) {
  struct Case {
    uint16_t minutes;
    std::string written;
    bool disconnect;
  };
  const std::vector<Case> cases = {
      {1, "", false},
      {2, "", false},
      {3, "You are about to be disconnected for inactivity!\a\r\n", false},
      {4, "* User Inactivity Timeout, Disconnecting *\a\r\n", true},
      {5, "", false},
      {0, "", false},
  };
  for (const auto& c : cases) {
    std::string before = host_.Echoed();
    // The match is on the exact minute: 4 asks for the disconnect, while 5 is silent and returns
    // false.
    EXPECT_EQ(WarnInactivity(c.minutes), c.disconnect) << c.minutes;
    EXPECT_EQ(host_.Echoed().substr(before.size()), c.written) << c.minutes;
  }
}

// ---- Whole calls: the poll, the hooks and the console together ------------------------

TEST_F(WatchdogsTest, LocalCallRunsOutOfTimeWithThreeWarnings) {
  StartCall(/*local=*/true, /*minutes=*/4);
  int code = ExitCodeOf([] {
    for (;;) ReadKey();
  });
  EXPECT_EQ(code, 0);
  std::string rows = DoorRows();
  for (const char* line : {"WARNING -- Time remaining: 3 minutes!", "WARNING -- Time remaining: 2 minutes!",
                           "WARNING -- Time remaining: 1 minutes!",
                           "Sorry, daily time limit exceeded -- call back tomorrow."})
    EXPECT_EQ(Count(rows, line), 1) << line << "\n" << rows;
  EXPECT_LT(rows.find("3 minutes"), rows.find("2 minutes"));
  EXPECT_LT(rows.find("1 minutes"), rows.find("Sorry"));
  EXPECT_EQ(MinutesLeft(), 0);
  // Four minutes of polling, whatever the inactivity watchdog said meanwhile.
  EXPECT_GE(host_.ElapsedMs(), 4 * kTickMinuteMs);
  // The bounds are 239912 and 241912 ms: kTickMinuteMs is 59978 after the integer division, and
  // polling may overshoot by less than 2000 ms.
  EXPECT_LT(host_.ElapsedMs(), 4 * kTickMinuteMs + 2000);
}

TEST_F(WatchdogsTest, TenMinutesLeftChargesOneWithoutAWord) {
  StartCall(/*local=*/true, /*minutes=*/10);
  // The key comes at 60100 ms, after the 59978 ms of a full tick minute, so one minute is charged
  // before ReadKey returns.
  host_.LocalKeysAt(kMinuteMs, {'x'});
  EXPECT_EQ(ReadKey(), 'x');
  EXPECT_EQ(MinutesLeft(), 9);
  EXPECT_EQ(DoorRows().find_first_not_of(" \n"), std::string::npos) << DoorRows();
  // The blanks matter: "10 mins" is one character longer, and "9 mins" written over it without
  // padding would leave its last s standing.
  EXPECT_EQ(Cols(25, 23, 32), "9 mins    ");
}

TEST_F(WatchdogsTest, MinutesGivenBackToZeroThenChargedEndWithoutTheMessage) {
  StartCall(/*local=*/true, /*minutes=*/3);
  // The next charge goes from 0 to 65535, a number for which WarnTimeLeft writes nothing, so the
  // door ends in silence after one minute.
  AdjustTime(-3);
  EXPECT_EQ(MinutesLeft(), 0);
  EXPECT_EQ(ExitCodeOf([] {
              for (;;) ReadKey();
            }),
            0);
  EXPECT_EQ(MinutesLeft(), 65535);
  EXPECT_EQ(DoorRows().find("Sorry"), std::string::npos);
  EXPECT_LT(host_.ElapsedMs(), kMinuteMs + 2000);
}

TEST_F(WatchdogsTest, IdleCallerIsWarnedAtThreeAndDisconnectedAtFourMinutes) {
  StartCall(/*local=*/true);
  host_.LocalKeysAt(3 * 60000 + 30000, {'k'});  // a key half a minute after the warning
  EXPECT_EQ(ReadKey(), 'k');
  EXPECT_EQ(Count(DoorRows(), "You are about to be disconnected for inactivity!"), 1);
  EXPECT_EQ(Log().find("inactivity"), std::string::npos);

  // The key started the count again: the warning comes three minutes later,
  // the disconnect a minute after that.
  uint64_t keyAt = host_.ElapsedMs();
  EXPECT_EQ(ExitCodeOf([] {
              for (;;) ReadKey();
            }),
            0);
  // Measured from the key, the end must take four full minutes. Had the key not restarted the
  // count, it would have come only about 30 seconds later.
  uint64_t idle = host_.ElapsedMs() - keyAt;
  EXPECT_GE(idle, 4 * kTickMinuteMs);
  EXPECT_LT(idle, 4 * kTickMinuteMs + 2000);
  EXPECT_EQ(Count(DoorRows(), "You are about to be disconnected for inactivity!"), 2);
  EXPECT_EQ(Count(DoorRows(), "* User Inactivity Timeout, Disconnecting *"), 1);
  EXPECT_NE(Log().find("Keyboard inactivity timeout. User disconnected."), std::string::npos) << Log();
}

// ---- Carrier and stop request ---------------------------------------------------------

TEST_F(WatchdogsTest, LocalCallIsNeverEndedForTheCarrier) {
  door.localOnly = true;
  door.exitInfo.Set(exitinfo::timeLimit, 60);
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(ExitCodeOf([] { RunWatchdogs(); }), -1);
    host_.AdvanceMs(30000);
  }
  EXPECT_EQ(Log(), "");
}

TEST_F(WatchdogsTest, StopRequestEndsTheDoorAsALostCarrier) {
  door.config.Set(config::logFileName, PString("DOOR.LOG"));
  door.localOnly = true;
  door.exitInfo.Set(exitinfo::timeLimit, 60);
  RunWatchdogs();
  // The request falls due 1000 ms from here: the poll at 500 ms must not see it, and the polls at
  // 1100 ms find it due.
  host_.RequestStopAt(host_.ElapsedMs() + 1000);
  host_.AdvanceMs(500);
  EXPECT_EQ(ExitCodeOf([] { RunWatchdogs(); }), -1);
  host_.AdvanceMs(600);

  // Inside the exit handler the stop is already being carried out.
  door.exitHandlerRunning = true;
  // The stop is due, yet the poll returns while the flag is set. The single "Carrier lost."
  // counted at the end shows that this poll logged nothing.
  EXPECT_EQ(ExitCodeOf([] { RunWatchdogs(); }), -1);
  door.exitHandlerRunning = false;

  EXPECT_EQ(ExitCodeOf([] { RunWatchdogs(); }), 0);
  EXPECT_EQ(Count(Log(), "Carrier lost."), 1) << Log();
}

TEST_F(WatchdogsTest, RemoteCallerDroppingTheLineEndsTheDoor) {
  StartCall(/*local=*/false);
  host_.DropCarrierAt(host_.ElapsedMs() + 90000);
  EXPECT_EQ(ExitCodeOf([] {
              for (;;) ReadKey();
            }),
            0);
  EXPECT_GE(host_.ElapsedMs(), 90000u);
  EXPECT_LT(host_.ElapsedMs(), 92000u);
  EXPECT_EQ(Count(Log(), "Carrier lost."), 1) << Log();
}

TEST_F(WatchdogsTest, RemoteCallerHearsTheWarningsAndTheBell) {
  StartCall(/*local=*/false, /*minutes=*/2);
  host_.ClearSent();
  EXPECT_EQ(ExitCodeOf([] {
              for (;;) ReadKey();
            }),
            0);
  const std::string& sent = host_.Sent();
  EXPECT_NE(sent.find("WARNING -- Time remaining: 1 minutes!\a"), std::string::npos) << sent;
  EXPECT_NE(sent.find("Sorry, daily time limit exceeded -- call back tomorrow."), std::string::npos) << sent;
}

TEST_F(WatchdogsTest, IdleRemoteCallerIsHungUp) {
  StartCall(/*local=*/false);
  EXPECT_EQ(ExitCodeOf([] {
              for (;;) ReadKey();
            }),
            0);
  // For a remote caller the timeout also drops DTR, and does so once.
  EXPECT_EQ(host_.DtrLowered(), 1);
  EXPECT_NE(host_.Sent().find("* User Inactivity Timeout, Disconnecting *\a"), std::string::npos);
  EXPECT_NE(Log().find("Keyboard inactivity timeout. User disconnected."), std::string::npos);
}

// ---- Keys waiting ------------------------------------------------------------------------

TEST_F(WatchdogsTest, FlushKeysDropsEveryWaitingKey) {
  StartCall(/*local=*/true);
  host_.TypeLocal("abc");
  host_.LocalExtendedKey(71);  // Home
  FlushKeys();
  EXPECT_FALSE(KeyAvailable());
  // Reading z next shows the flush was complete, since a leftover from abc or the extended key
  // would be returned first.
  host_.TypeLocal("z");
  EXPECT_EQ(ReadKey(), 'z');
}

}  // namespace
