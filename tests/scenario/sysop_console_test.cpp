// The sysop's console in a whole call of the rumour door on the fake host:
// the status line only on the sysop's screen, the sysop's keys, and the
// ways the runtime itself ends the call, judged by the exit code, the
// written-back EXITINFO.BBS, the activity log and RUMOUR.DAT.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "app/rumour_door.h"
#include "door/exit_handler.h"
#include "support/bbs_fixture.h"

using namespace qova::rt;
using namespace rumour;

namespace {

// Codes that follow a 0 byte when the key is an extended one; SysopPresses adds the 0.
constexpr uint8_t kAltH = 35, kAltL = 38, kAltQ = 16, kUp = 72;
// The data file's content before the call. Tests compare against it byte for byte to show that
// nothing was added.
const std::string kRumours = "   The sysop is a cat.\r\n   Lunch is free.\r\n";

// Keys and line events are planned on the host's clock before Run, which then plays the whole call
// and returns the exit code.
class SysopConsole : public bbstest::BbsTest {
 protected:
  void Start(uint16_t baud, uint16_t minutes = 60, uint8_t statusPage = 1) {
    bbstree::TreeOptions o;
    o.baud = baud;
    o.minutes = minutes;
    o.statusPage = statusPage;
    MakeTree(o);
    if (baud != 0) host_.ConnectCaller(0);  // COM1
    // Has to follow MakeTree, which creates the directory this file goes into.
    bbstest::WriteFile(DatPath(), kRumours);
  }
  void SysopPresses(uint64_t atMs, uint8_t code) { host_.LocalKeysAt(atMs, {0, code}); }
  int Run() { return RunDoorProgram(RunRumourDoor); }
  // Runs until the door has been waiting for a while, leaving its screens as they are.
  void RunUntil(uint64_t limitMs) {
    // The host throws once its clock reaches the limit, which cuts the call off with the screens
    // still drawn. A door that ends by itself before then fails the check.
    host_.SetTimeLimitMs(limitMs);
    EXPECT_THROW(Run(), platform::FakeHostTimeout);
  }

  ExitInfoImage WrittenBack() const {
    ExitInfoImage image;
    std::string bytes = bbstest::ReadFile(tree_.exitInfoFile);
    EXPECT_EQ(bytes.size(), exitinfo::kSize);
    // The size check above only records a failure and goes on, so the copy is bounded for a file
    // of the wrong length.
    std::memcpy(image.data(), bytes.data(), std::min(bytes.size(), exitinfo::kSize));
    return image;
  }
  std::string Log() const { return bbstest::ReadFile(tree_.logFile); }
  std::string DatPath() const { return (root_ / "doors" / "rumour" / "RUMOUR.DAT").string(); }
  // Joins the 25 rows with line ends, so a text is found on whichever row it stands, but not when
  // it runs over two rows.
  std::string LocalText() const {
    std::string all;
    for (int row = 1; row <= 25; ++row) all += host_.RowText(row) + "\n";
    return all;
  }
};

TEST_F(SysopConsole, StatusLineShowsOnTheSysopsScreenAndNeverReachesTheCaller) {
  Start(38400);
  RunUntil(4000);
  EXPECT_EQ(host_.RowText(24).substr(0, 38), "Joe Caller of Springfield at 38400 bps");
  EXPECT_EQ(host_.RowText(25).substr(0, 29), "Security: 100   Time: 60 mins");
  // Offset 69 counts from 0, so the text starts in column 70.
  EXPECT_EQ(host_.RowText(25).substr(69, 9), "[F9]=Help");
  // Sent is searched for short pieces of the status line, so a match does not depend on a whole
  // row going out in one run.
  for (const char* text : {"Joe Caller of", "Security:", "[F9]=Help", "[Line:"})
    EXPECT_EQ(host_.Sent().find(text), std::string::npos) << text;
}

TEST_F(SysopConsole, UpAddsAMinuteOnPageOne) {
  Start(0);
  SysopPresses(2000, kUp);
  RunUntil(3000);
  // "Security: 100   Time: " is 22 characters long, so the minutes start at offset 22.
  EXPECT_EQ(host_.RowText(25).substr(22, 7), "61 mins");
}

TEST_F(SysopConsole, UpAddsAMinuteThatGoesBackToTheBbs) {
  Start(0);
  SysopPresses(2000, kUp);
  // Ends the call after three seconds, too soon for a minute to be used up, so 60 and the added
  // one give 61.
  SysopPresses(3000, kAltQ);
  EXPECT_EQ(Run(), 0);
  ExitInfoImage back = WrittenBack();
  EXPECT_EQ(back.Get(exitinfo::timeLimit), 61);
  EXPECT_EQ(back.Get(exitinfo::statusLine), 1);
}

TEST_F(SysopConsole, CallerDroppingTheLineWhileTypingTheRumour) {
  Start(38400);
  // No Enter follows, so the rumour is still unfinished when the line drops a second later and
  // must not reach the file.
  host_.CallerBytesAt(2000, "half a rum");
  host_.DropCarrierAt(3000);
  EXPECT_EQ(Run(), 0);
  EXPECT_NE(Log().find("Carrier lost."), std::string::npos) << Log();
  EXPECT_EQ(WrittenBack().Get(exitinfo::timeOfCreation), PString("12:00"));
  EXPECT_EQ(bbstest::ReadFile(DatPath()), kRumours);
  // The carrier drops at 3000, so the door has less than a second to notice and end.
  EXPECT_LT(host_.ElapsedMs(), 4000u);
}

TEST_F(SysopConsole, StopRequestEndsTheCallAsALostCarrier) {
  Start(38400);
  host_.RequestStopAt(2500);
  EXPECT_EQ(Run(), 0);
  std::string log = Log();
  EXPECT_NE(log.find("Carrier lost."), std::string::npos) << log;
  // The first and the last match are at the same place only if there is a single one; the check
  // above rules out that both found nothing.
  EXPECT_EQ(log.find("Carrier lost."), log.rfind("Carrier lost.")) << "logged once: " << log;
  EXPECT_EQ(WrittenBack().Get(exitinfo::timeOfCreation), PString("12:00"));
  EXPECT_EQ(bbstest::ReadFile(DatPath()), kRumours);
}

TEST_F(SysopConsole, AltHHangsUpTheCaller) {
  Start(38400);
  SysopPresses(2000, kAltH);
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(host_.DtrLowered(), 1);
  EXPECT_FALSE(host_.Carrier());
  EXPECT_NE(Log().find("Carrier lost."), std::string::npos) << Log();
}

TEST_F(SysopConsole, AltLLocksTheCallerOut) {
  // Starting from 45 minutes, a written-back limit of 0 comes from the lockout and not from time
  // running out.
  Start(38400, 45);
  SysopPresses(2000, kAltL);
  EXPECT_EQ(Run(), 0);
  ExitInfoImage back = WrittenBack();
  EXPECT_EQ(back.Get(exitinfo::security), 0);
  EXPECT_EQ(back.Get(exitinfo::timeLimit), 0);
  EXPECT_EQ(host_.DtrLowered(), 1);
  EXPECT_NE(host_.Sent().find("suspended by the sysop"), std::string::npos);
  EXPECT_NE(Log().find("User disconnected after lockout message."), std::string::npos) << Log();
}

TEST_F(SysopConsole, TimeRunsOutWhileTheCallerThinks) {
  // One minute, and no keys or line events planned, so only the time limit is left to end the
  // call.
  Start(0, 1);
  EXPECT_EQ(Run(), 0);
  EXPECT_NE(LocalText().find("Sorry, daily time limit exceeded -- call back tomorrow."), std::string::npos)
      << LocalText();
  ExitInfoImage back = WrittenBack();
  EXPECT_EQ(back.Get(exitinfo::timeLimit), 0);
  // The one minute is 60000 ms; the bounds leave a second below it and two above for the door's
  // polling and its goodbye.
  EXPECT_GE(host_.ElapsedMs(), 59000u);
  EXPECT_LT(host_.ElapsedMs(), 62000u);
}

}  // namespace
