// Every planned end of a remote call, seen from outside on the built door
// with the sysop's terminal a pseudo-terminal: the exit code (always 0),
// EXITINFO.BBS written back with only the fields the end changes, RUMOUR.DAT
// changed only by a save, the node's activity file there during the call and
// gone after, and the activity log's line for the ends that write one.
// (Inactivity needs four idle minutes: it is proven on the fake host's clock.)
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "support/sysop_seat_call.h"

namespace {

const std::string kOlder = std::string(22, ' ') + "An older rumour\r\n";

// The activity log lines an end may write; each end writes at most one.
const char* const kEndLines[] = {"Carrier lost.", "User disconnected after lockout message.",
                                 "Keyboard inactivity timeout. User disconnected."};

struct End {
  const char* name;
  std::function<void(e2e::SysopSeatCall&)> drive;  // from the title screen on
  std::string callerSees;                           // the caller's last words
  std::string rumours = kOlder;                     // RUMOUR.DAT afterwards
  std::string logLine = "";                         // the one end line in the log, or none
  uint16_t minutes = 60;                            // the caller's time
  bool shortMinutes = false;                        // the door's minutes last kShortMinuteMs
  // The record written back (the BBS wrote 0 minutes used and security 100).
  uint16_t timeLimit = 60;
  int16_t elapsed = 0;
  uint16_t security = 100;
};

// The end's name stands for it in the test's name and in failure messages.
void PrintTo(const End& e, std::ostream* os) { *os << e.name; }

void TypeRumour(e2e::SysopSeatCall& call, const std::string& text) {
  call.Caller().Send(text + "\r");
  ASSERT_TRUE(call.WaitCaller("Save Rumour")) << call.CallerTail();
}

// The abort box's message shows; any key goes on to the credits.
void KeyAfter(e2e::SysopSeatCall& call, const std::string& message) {
  ASSERT_TRUE(call.WaitCaller(message)) << call.CallerTail();
  call.Caller().Send("x");
}

const char kCredits[] = "Another Qel Production";

// A minute of the door's clock for the end that waits for one: long enough
// for the door to reach its prompt on a loaded machine, short beside 60 s.
constexpr int kShortMinuteMs = 5000;

std::vector<End> Ends() {
  return {
      {.name = "Saved",
       .drive = [](e2e::SysopSeatCall& call) {
         TypeRumour(call, "Saved at the end");
         call.Caller().Send("\r");
       },
       .callerSees = kCredits,
       .rumours = kOlder + std::string(22, ' ') + "Saved at the end\r\n"},
      {.name = "Aborted",
       .drive = [](e2e::SysopSeatCall& call) {
         TypeRumour(call, "Never kept");
         call.Caller().Send("\x1b[C");  // Right: ABORT
         ASSERT_TRUE(call.WaitSysopRow(19, "ABORT"));
         call.Caller().Send("\r");
         KeyAfter(call, "Saved Aborted");
       },
       .callerSees = kCredits},
      {.name = "Empty",
       .drive = [](e2e::SysopSeatCall& call) {
         call.Caller().Send("\r");
         KeyAfter(call, "No Rumour was Entered");
       },
       .callerSees = kCredits},
      // The caller drops the line while the door waits for the rumour.
      {.name = "CarrierDropped",
       .drive = [](e2e::SysopSeatCall& call) {
         call.Caller().Send("Half a rum");
         ASSERT_TRUE(call.WaitCaller("Half a rum"));
         call.Caller().Close();
       },
       .callerSees = "Half a rum",
       .logLine = "Carrier lost."},
      {.name = "SysopQuit",
       .drive = [](e2e::SysopSeatCall& call) { call.Door().SysopTypes("\x1bq"); },
       .callerSees = "Enter Rumour"},
      // Alt-H drops DTR: the caller's line closes, and the door ends on the lost carrier.
      {.name = "HangUp",
       .drive = [](e2e::SysopSeatCall& call) {
         call.Door().SysopTypes("\x1bh");
         EXPECT_TRUE(call.Until([&] { return call.Caller().Closed(); }, 10000)) << "the caller's line stayed open";
       },
       .callerSees = "Enter Rumour",
       .logLine = "Carrier lost."},
      {.name = "LockOut",
       .drive = [](e2e::SysopSeatCall& call) { call.Door().SysopTypes("\x1bl"); },
       .callerSees = "Sorry, but your access to this system has been suspended by the sysop.",
       .logLine = "User disconnected after lockout message.",
       .timeLimit = 0,
       .elapsed = 60,
       .security = 0},
      // A caller with one minute: the minute is charged after a minute of
      // the door's clock (made kShortMinuteMs long), and the door says why it ends.
      {.name = "TimeUp",
       .drive = [](e2e::SysopSeatCall& call) {
         ASSERT_TRUE(call.WaitCaller("Sorry, daily time limit exceeded -- call back tomorrow.", 30000))
             << call.CallerTail();
       },
       .callerSees = "Sorry, daily time limit exceeded -- call back tomorrow.",
       .minutes = 1,
       .shortMinutes = true,
       .timeLimit = 0,
       .elapsed = 1},
  };
}

class PlannedEndE2E : public ::testing::TestWithParam<End> {};

TEST_P(PlannedEndE2E, ExitZeroRecordBackFilesAsExpected) {
  const End& end = GetParam();
  bbstree::TreeOptions o = e2e::SysopSeatCall::RemoteCaller();
  o.minutes = end.minutes;
  e2e::SysopSeatCall call(o);
  bbstree::WriteText(call.RumourFile(), kOlder);
  if (end.shortMinutes)
    call.Start({e2e::MinutesLasting(kShortMinuteMs)});
  else
    call.Start();
  ASSERT_TRUE(call.WaitCaller("Enter Rumour")) << call.CallerTail();
  ASSERT_TRUE(call.WaitSysopRow(25, "[F9]=Help"));
  EXPECT_TRUE(call.UserDoesExists()) << "no activity file during the call";

  end.drive(call);
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_EQ(call.WaitExit(30000), 0) << call.CallerTail();

  EXPECT_NE(call.Caller().Received().find(end.callerSees), std::string::npos) << call.CallerTail();
  EXPECT_EQ(e2e::ReadFile(call.RumourFile()), end.rumours);
  EXPECT_FALSE(call.UserDoesExists()) << "the activity file outlived the call";

  std::vector<std::string_view> changed;
  ExitInfoImage after = call.ExitInfoNow();
  EXPECT_EQ(after.Get(exitinfo::timeLimit), end.timeLimit);
  EXPECT_EQ(after.Get(exitinfo::elapsed), end.elapsed);
  EXPECT_EQ(after.Get(exitinfo::security), end.security);
  if (end.timeLimit != end.minutes) changed.push_back("timeLimit");
  if (end.elapsed != 0) changed.push_back("elapsed");
  if (end.security != 100) changed.push_back("security");
  EXPECT_TRUE(call.ExitInfoWrittenBack(changed));

  const std::string log = call.Log();
  for (const char* line : kEndLines)
    EXPECT_EQ(log.find(line) != std::string::npos, end.logLine == line) << line << " in the log:\n" << log;
}

INSTANTIATE_TEST_SUITE_P(Ends, PlannedEndE2E, ::testing::ValuesIn(Ends()),
                         [](const ::testing::TestParamInfo<End>& info) { return std::string(info.param.name); });

}  // namespace
