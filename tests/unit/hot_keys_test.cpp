// The sysop's hot keys, pressed on the local keyboard while a call runs:
// each one through the key poll as the sysop would press it.
#include "door/door_hooks.h"
#include "sysop/hot_keys.h"
#include "sysop/chat.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "comm/key_input.h"
#include "support/sysop_fixture.h"
#include "sysop/watchdog_state.h"
#include "door/child_programs.h"

using namespace qova::rt;

namespace {

namespace fs = std::filesystem;

// An extended key reaches the program as a zero byte followed by one of these codes, so a code by
// itself can equal an ordinary character: 49 is both Alt-N and the digit 1, and 72 is both Up and
// the letter H. Alt-F1 to Alt-F10 run on from 104 to 113, which lets the tests count up from
// kAltF1.
constexpr uint8_t kAltC = 46, kAltE = 18, kAltF1 = 104, kAltG = 34, kAltH = 35, kAltJ = 36, kAltL = 38,
                  kAltN = 49, kAltO = 24, kAltQ = 16, kAltS = 31, kUp = 72, kDown = 80, kF8 = 66, kF9 = 67;


class HotKeysTest : public sysoptest::SysopTest {
 protected:
  // The base class is constructed first, so root_ can be used here. Pointing the door's paths at
  // it keeps the files the handlers read and write inside the test's own directory. Two of the
  // paths end in a slash and startDir does not.
  HotKeysTest() {
    door.raPath = PString(root_.string() + "/");
    door.startDir = PString(root_.string());
    door.startDirSlash = PString(root_.string() + "/");
    door.exitInfoPath = PString(root_.string() + "/EXITINFO.BBS");
    door.exitInfoLoaded = true;
    // The file on disk starts out equal to the image in memory. The temporary stream closes at the
    // end of this statement, so the file is complete before a test body runs.
    std::ofstream(root_ / "EXITINFO.BBS", std::ios::binary)
        .write(reinterpret_cast<const char*>(door.exitInfo.data()), exitinfo::kSize);
  }

  // Local keys arriving now, then one poll, as the door's next write or key read makes.
  void Press(const std::vector<uint8_t>& codes) {
    // Stamping the keys with the present time makes them due at the very next poll. Keys meant for
    // a handler's own prompt must be in the same batch, because the handler reads them before the
    // poll below returns.
    host_.LocalKeysAt(host_.ElapsedMs(), codes);
    // The handler runs inside this call, so its effects can be checked as soon as Press returns.
    // The result is dropped; tests that care whether a key is left over poll again themselves.
    KeyAvailable();
  }
  void PressExtended(uint8_t code) { Press({0, code}); }

  // Both getters read the image in memory, not EXITINFO.BBS on disk.
  uint16_t Security() const { return door.exitInfo.Get(exitinfo::security); }
  uint16_t MinutesLeft() const { return door.exitInfo.Get(exitinfo::timeLimit); }
  // The file is opened afresh on each call and read in binary, so the line ending is compared byte
  // for byte. A file that cannot be opened gives an empty string.
  std::string PageStat() const {
    std::ifstream in(root_ / "PageStat.RA", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
};

// ---- The table ------------------------------------------------------------------

TEST_F(HotKeysTest, HandlersSitExactlyOnTheSysopKeys) {
  // Code 5 is not in the expected set, so an install that merely added its handlers and left the
  // others standing would fail below.
  SetHotKey(5, [] {});  // whatever was there before goes
  InstallSysopHotKeys();
  std::set<int> expected = {kAltC, kAltQ, kAltO, kAltS, kAltG, kAltH, kAltJ, kAltL, kAltN, kUp, kDown};
  for (int k = kAltF1; k < kAltF1 + 10; ++k) expected.insert(k);
  // Walking the whole table catches both a missing handler and a stray one. F8, F9 and Alt-E are
  // expected to have none.
  for (int k = 0; k < kHotKeyCount; ++k)
    EXPECT_EQ(static_cast<bool>(HotKey(static_cast<uint8_t>(k))), expected.count(k) == 1) << "key code " << k;
}

TEST_F(HotKeysTest, KeysWithoutAHandlerReachTheDoorExceptF8AndF9) {
  StartCall(/*local=*/true);
  SetChatKey(false);  // Alt-C, the chat, is then an ordinary key for the door
  PressExtended(kF8);
  EXPECT_EQ(StatusPage(), 8);
  PressExtended(kF9);
  EXPECT_EQ(StatusPage(), 9);
  // Although F8 and F9 have no handler, the poll consumes both of their bytes and nothing is left
  // for the door.
  EXPECT_FALSE(KeyAvailable());

  PressExtended(kAltC);
  PressExtended(kAltE);
  // The door gets an extended key in two reads, the zero and then the code, and the two keys keep
  // the order in which they were pressed.
  EXPECT_EQ(ReadKey(), 0);
  EXPECT_EQ(ReadKey(), kAltC);
  EXPECT_EQ(ReadKey(), 0);
  EXPECT_EQ(ReadKey(), kAltE);
}

// ---- Quit, hang up, sysop next ------------------------------------------------------

TEST_F(HotKeysTest, AltQQuitsToTheBbs) {
  StartCall(/*local=*/true);
  EXPECT_EQ(ExitCodeOf([&] { PressExtended(kAltQ); }), 0);
}

TEST_F(HotKeysTest, AltHOnALocalCallEndsTheDoorAtOnce) {
  StartCall(/*local=*/true);
  EXPECT_EQ(ExitCodeOf([&] { PressExtended(kAltH); }), 0);
  // There is no line to drop on a local call, so the door ends without touching DTR.
  EXPECT_EQ(host_.DtrLowered(), 0);
}

TEST_F(HotKeysTest, AltHHangsUpARemoteCallerAndTheCarrierWatchdogEndsTheDoor) {
  StartCall(/*local=*/false);
  // Here -1 means the call came back without ending the door. The key just lowers DTR; it takes
  // the second poll below to notice the lost carrier and exit with 0.
  EXPECT_EQ(ExitCodeOf([&] { PressExtended(kAltH); }), -1);
  EXPECT_EQ(host_.DtrLowered(), 1);
  EXPECT_EQ(ExitCodeOf([] { KeyAvailable(); }), 0);
  EXPECT_NE(Log().find("Carrier lost."), std::string::npos);
}

TEST_F(HotKeysTest, AltNTwiceShowsAndRemovesTheSysopNextMarker) {
  StartCall(/*local=*/true);
  ShowStatusPage(13);  // from any page, the sysop sees page 1
  PressExtended(kAltN);
  EXPECT_TRUE(door.exitInfo.Get(exitinfo::sysopNext));
  EXPECT_EQ(StatusPage(), 1);
  EXPECT_EQ(Cols(25, 39, 42), "[SN]");
  PressExtended(kAltN);
  EXPECT_FALSE(door.exitInfo.Get(exitinfo::sysopNext));
  // The marker's four columns must be blanked again, since a page that merely stopped drawing it
  // would leave the old text standing.
  EXPECT_EQ(Cols(25, 39, 42), "    ");
  EXPECT_FALSE(KeyAvailable());
}

// ---- Security -----------------------------------------------------------------------

TEST_F(HotKeysTest, AltSTypesANewSecurityLevel) {
  struct Case {
    const char* name;
    uint16_t before;
    std::vector<uint8_t> keys;  // after Alt-S
    uint16_t after;
  };
  // The first digit starts a new number instead of extending the old level: 100 followed by 2, 5,
  // 0 gives 250. Backspace, however, works on the old level: 1234 becomes 123. A digit that would
  // pass 65535 is dropped and the number so far stays, so 6553 followed by 6 remains 6553.
  const std::vector<Case> cases = {
      {"2 5 0 Enter", 100, {'2', '5', '0', 13}, 250},
      {"Backspace Enter divides by ten", 1234, {8, 13}, 123},
      {"Enter keeps the level", 77, {13}, 77},
      {"ESC changes nothing", 100, {27}, 100},
      {"ESC after digits changes nothing", 100, {'5', 27}, 100},
      {"other keys are ignored", 100, {'x', ' ', '4', 'q', 13}, 4},
      {"a digit past 65535 is ignored", 0, {'6', '5', '5', '3', '6', 13}, 6553},
      {"65535 itself can be typed", 0, {'6', '5', '5', '3', '5', 13}, 65535},
      {"backspace after typing", 0, {'1', '2', '3', 8, '9', 13}, 129},
      // Alt-N's scan code is the digit 1's code: an extended key is not a digit.
      {"extended keys are not digits", 100, {0, kAltN, 13}, 100},
  };
  StartCall(/*local=*/true);
  for (const auto& c : cases) {
    // The level is set anew for each case, so the cases can share one call without depending on
    // each other's result.
    door.exitInfo.Set(exitinfo::security, c.before);
    std::vector<uint8_t> keys = {0, kAltS};
    keys.insert(keys.end(), c.keys.begin(), c.keys.end());
    Press(keys);
    EXPECT_EQ(Security(), c.after) << c.name;
    EXPECT_EQ(Cols(25, 1, 9), "Security:") << c.name << ": page 1 again";
    // The prompt must use up its whole input, ignored keys included, or they would turn up as keys
    // for the door.
    EXPECT_FALSE(KeyAvailable()) << c.name;
  }
}

TEST_F(HotKeysTest, AltSAppliesTheLimitsOfTheNewLevel) {
  LimitsImage level50;
  level50.Set(limits::security, 50);
  level50.Set(limits::dailyMinutes, 90);
  // A single record is enough, and it has to be on disk before the key is pressed, since the
  // handler takes the new level's limits from it.
  std::ofstream(root_ / "LIMITS.RA", std::ios::binary)
      .write(reinterpret_cast<const char*>(level50.data()), limits::kSize);
  StartCall(/*local=*/true, /*minutes=*/10);
  Press({0, kAltS, '5', '0', 13});
  EXPECT_EQ(Security(), 50);
  // The level's 90 minutes replace the 10 that were left; they are not added to make 100.
  EXPECT_EQ(MinutesLeft(), 90);
}

TEST_F(HotKeysTest, WaitingForTheSysopPollsNothingAndTheTimeIsChargedAfterwards) {
  StartCall(/*local=*/true, /*minutes=*/30);
  host_.LocalKeysAt(host_.ElapsedMs(), {0, kAltS});
  // Five times 60100 ms is 300.5 seconds, slightly more than five full minutes, so five whole
  // minutes have passed by the time the prompt is answered.
  host_.LocalKeysAt(host_.ElapsedMs() + 5 * 60100, {'9', 13});  // the sysop types five minutes later
  host_.LocalKeysAt(host_.ElapsedMs() + 5 * 60100 + 1, {'k'});   // a key the door reads afterwards
  // This one poll stays in the handler until Enter arrives, and the host's clock moves on while it
  // waits.
  KeyAvailable();
  EXPECT_EQ(Security(), 9);
  EXPECT_GE(host_.ElapsedMs(), 5 * 60100u);
  EXPECT_EQ(MinutesLeft(), 30) << "no watchdog ran during the prompt";
  // The first poll after the prompt charges the whole wait at once: 30 minus 5 leaves 25. The k
  // that arrived just after Enter is still unread, so the prompt took nothing beyond its own
  // answer.
  KeyAvailable();
  EXPECT_EQ(MinutesLeft(), 25);
  EXPECT_EQ(ReadKey(), 'k');
}

// ---- Paging --------------------------------------------------------------------------

TEST_F(HotKeysTest, AltOSetsThePagingSwitch) {
  struct Case {
    std::vector<uint8_t> keys;  // after Alt-O
    const char* written;        // PageStat.RA afterwards
  };
  // The order matters, because the cases share one file. The fourth leaves 3 in it, which is what
  // the two ESC cases expect to find unchanged. Small and capital letters both count, and x is
  // passed over.
  const std::vector<Case> cases = {
      {{'n'}, "3\r\n"},
      {{'H'}, "1\r\n"},
      {{'x', 'o'}, "2\r\n"},
      {{'N'}, "3\r\n"},
      {{27}, "3\r\n"},            // ESC leaves the switch as it was
      {{0, kUp, 27}, "3\r\n"},    // Up's scan code 72 is not the letter H
  };
  StartCall(/*local=*/true);
  for (const auto& c : cases) {
    std::vector<uint8_t> keys = {0, kAltO};
    keys.insert(keys.end(), c.keys.begin(), c.keys.end());
    Press(keys);
    EXPECT_EQ(PageStat(), c.written);
    EXPECT_FALSE(KeyAvailable());
  }
  // The speaker is turned off once per Alt-O, also when the sysop leaves with ESC.
  EXPECT_EQ(host_.SpeakerOffs(), static_cast<int>(cases.size()));
}

TEST_F(HotKeysTest, AltONShowsPagingOnInPageOne) {
  // A 2 in the file means paging is off, so page 1 starts with the opposite of what the key then
  // sets.
  std::ofstream(root_ / "PageStat.RA") << "2\r\n";
  StartCall(/*local=*/true);
  EXPECT_EQ(Cols(24, 59, 68), "[PAGE OFF]");
  Press({0, kAltO, 'N'});
  EXPECT_EQ(PageStat(), "3\r\n");
  EXPECT_EQ(Cols(24, 59, 67), "[PAGE ON]");
}

// ---- Minutes -------------------------------------------------------------------------

TEST_F(HotKeysTest, UpGivesAMinuteWithoutAMessage) {
  StartCall(/*local=*/true, /*minutes=*/5);
  ShowStatusPage(13);
  PressExtended(kUp);
  EXPECT_EQ(MinutesLeft(), 6);
  EXPECT_EQ(StatusPage(), 1);
  EXPECT_EQ(Cols(25, 23, 28), "6 mins");
  // The caller's part of the screen must stay empty: unlike Down, Up writes nothing there.
  EXPECT_EQ(DoorRows().find_first_not_of(" \n"), std::string::npos) << DoorRows();
}

TEST_F(HotKeysTest, DownTakesAMinuteAsTheClockWould) {
  StartCall(/*local=*/true, /*minutes=*/4);
  host_.AdvanceMs(30000);  // half a minute already counted is dropped
  PressExtended(kDown);
  EXPECT_EQ(MinutesLeft(), 3);
  // With the half minute dropped, the next minute is counted from zero. Kept, it would cost the
  // caller another minute after just thirty more seconds.
  EXPECT_EQ(sysop::WatchdogStateForTest().minuteTicks, 0);
  EXPECT_EQ(Count(DoorRows(), "WARNING -- Time remaining: 3 minutes!"), 1);
  EXPECT_EQ(Cols(25, 23, 28), "3 mins");
}

TEST_F(HotKeysTest, DownAtOneMinuteEndsTheDoorAfterTheTimeLimitMessage) {
  StartCall(/*local=*/true, /*minutes=*/1);
  // One minute less leaves zero, so the handler itself brings on the time limit ending, without
  // waiting for a later poll.
  EXPECT_EQ(ExitCodeOf([&] { PressExtended(kDown); }), 0);
  EXPECT_EQ(MinutesLeft(), 0);
  EXPECT_EQ(Count(DoorRows(), "Sorry, daily time limit exceeded -- call back tomorrow."), 1);
}

TEST_F(HotKeysTest, AHotKeyPressedWhileAHandlerWritesReachesTheDoorAsAKey) {
  StartCall(/*local=*/true, /*minutes=*/4);
  // Down writes the caller's warning; the poll of that write finds Alt-Q.
  Press({0, kDown, 0, kAltQ});
  EXPECT_EQ(MinutesLeft(), 3);
  // Returning -1 shows that Alt-Q did not quit: while Down's handler was running, hot keys were
  // off and the two bytes were stored for the door.
  EXPECT_EQ(ExitCodeOf([] {
              EXPECT_EQ(ReadKey(), 0);
              EXPECT_EQ(ReadKey(), kAltQ);
            }),
            -1);
  // Hot keys must be switched on again when the handler is done, or the sysop would lose them for
  // the rest of the call.
  EXPECT_TRUE(comm::HotKeysEnabled());
  EXPECT_EQ(ExitCodeOf([&] { PressExtended(kAltQ); }), 0) << "and afterwards the keys work again";
}

// ---- Lock-out ------------------------------------------------------------------------

TEST_F(HotKeysTest, AltLWithoutALockOutFileShowsTheBuiltInText) {
  StartCall(/*local=*/true, /*minutes=*/25);
  door.exitInfo.Set(exitinfo::security, 100);
  door.exitInfo.Set(exitinfo::elapsed, 5);
  EXPECT_EQ(ExitCodeOf([&] { PressExtended(kAltL); }), 0);
  EXPECT_EQ(Security(), 0);
  EXPECT_EQ(MinutesLeft(), 0);
  // The 25 minutes taken away are booked as used: 5 elapsed plus 25 left makes 30.
  EXPECT_EQ(door.exitInfo.Get(exitinfo::elapsed), 30);
  EXPECT_EQ(Count(DoorRows(), "Sorry, but your access to this system has been suspended by the sysop."), 1);
  EXPECT_NE(Log().find("User disconnected after lockout message."), std::string::npos) << Log();
}

TEST_F(HotKeysTest, AltLTakesEvenAVeryLargeTimeLimit) {
  // 40000 does not fit a signed 16-bit number, so arithmetic done in that type would see a
  // negative limit here.
  StartCall(/*local=*/true, /*minutes=*/40000);
  EXPECT_EQ(ExitCodeOf([&] { PressExtended(kAltL); }), 0);
  EXPECT_EQ(MinutesLeft(), 0);
  EXPECT_EQ(Security(), 0);
}

TEST_F(HotKeysTest, AltLShowsTheLockOutFile) {
  std::ofstream(root_ / "LOCKOUT.ASC", std::ios::binary) << "Go away.\r\n";
  StartCall(/*local=*/true, /*minutes=*/25);
  door.exitInfo.Set(exitinfo::security, 100);
  EXPECT_EQ(ExitCodeOf([&] { PressExtended(kAltL); }), 0);
  EXPECT_NE(DoorRows().find("Go away."), std::string::npos) << DoorRows();
  EXPECT_EQ(DoorRows().find("suspended by the sysop"), std::string::npos);
  EXPECT_EQ(Security(), 0);
  EXPECT_EQ(MinutesLeft(), 0);
}

TEST_F(HotKeysTest, AltLOnARemoteCallDropsPendingOutputAndTheLine) {
  door.exitInfo.Set(exitinfo::attribute, exitinfo::kAttrAnsi);
  StartCall(/*local=*/false, /*minutes=*/25);
  door.ansi = true;
  // What was sent while the call started is discarded, so the search below sees the lock-out's own
  // output.
  host_.ClearSent();
  EXPECT_EQ(ExitCodeOf([&] { PressExtended(kAltL); }), 0);
  EXPECT_EQ(host_.Purges(), 1);
  EXPECT_EQ(host_.DtrLowered(), 1);
  // Pending output is purged once, yet the lock-out text itself must still get out to the caller.
  EXPECT_NE(host_.Sent().find("suspended by the sysop."), std::string::npos) << host_.Sent();
  EXPECT_EQ(Security(), 0);
}

// ---- Line noise ----------------------------------------------------------------------

// Before the console is installed a write reaches the host's echo byte for
// byte, so the noise can be read exactly as the handler wrote it.
TEST_F(HotKeysTest, AltGWritesFiftyOneCharactersNeverOnesTheDoorActsOn) {
  const std::set<uint8_t> excluded = {1, 6, 11, 12, 17, 19, 22, 23, 24, 25, 26, 96};
  int low = 0, total = 0;
  for (uint8_t second = 0; second < 60; ++second) {
    // The noise is seeded once per door, so without this reset the later clock settings would have
    // no effect and the loop would test one seed instead of sixty.
    ResetDoor();
    host_.SetClock(12, 0, second, 0);
    InstallSysopHotKeys();
    for (int press = 0; press < 4; ++press) {
      std::size_t before = host_.Echoed().size();
      // The handler is called straight from the table, since no call has been started whose poll
      // could find the key. The echo keeps growing, hence the cut at its former length.
      HotKey(kAltG)();
      std::string noise = host_.Echoed().substr(before);
      ASSERT_EQ(noise.size(), 51u);
      for (char ch : noise) {
        auto b = static_cast<uint8_t>(ch);
        EXPECT_EQ(excluded.count(b), 0u) << "character " << int(b);
        low += b <= 32;
        ++total;
      }
    }
  }
  // Up to three draws, each kept once it is 32 or below: of the characters
  // that may be sent, about 26 in 100 are controls or spaces (one draw would
  // give 9, two draws 18).
  EXPECT_GT(low * 100, total * 22);
  // Sixty seeds, four presses and 51 characters give 12240 in all, so the two bounds accept from
  // 2693 to 3671 low characters. Multiplying by 100 keeps the comparison in whole numbers.
  EXPECT_LT(low * 100, total * 30);
}

TEST_F(HotKeysTest, LineNoiseIsSeededOnceFromTheClock) {
  // Each run resets the door first, which makes the install seed again, and returns the noise of
  // the first press after it.
  auto noiseAfterStart = [&](uint8_t second) {
    ResetDoor();
    host_.SetClock(9, 30, second, 0);
    InstallSysopHotKeys();
    std::size_t before = host_.Echoed().size();
    HotKey(kAltG)();
    return host_.Echoed().substr(before);
  };
  std::string a = noiseAfterStart(1);
  EXPECT_EQ(noiseAfterStart(1), a) << "the same time seeds the same noise";
  EXPECT_NE(noiseAfterStart(2), a) << "another time, other noise";

  // Installing the keys again does not seed again.
  ResetDoor();
  host_.SetClock(9, 30, 1, 0);
  InstallSysopHotKeys();
  host_.SetClock(9, 30, 2, 0);
  InstallSysopHotKeys();
  std::size_t before = host_.Echoed().size();
  HotKey(kAltG)();
  // The clock read 2 at the second install, but the noise is still that of second 1, so the first
  // seed was kept.
  EXPECT_EQ(host_.Echoed().substr(before), a);
}

// ---- Sysop commands and the DOS shell ------------------------------------------------

TEST_F(HotKeysTest, AltFRunsTheSysopsCommand) {
  // Macros count from 1, so number 3 belongs to the key kAltF1 + 2. The spaces around the command
  // are trimmed and *N turns into the node number, which gives the single argument 2.
  door.config.Set(config::SysopMacro(3), PString("  DOOR.EXE *N  "));
  StartCall(/*local=*/true);
  door.nodeNumber = 2;
  Write(std::string_view("old text"));
  PressExtended(kAltF1 + 2);
  ASSERT_EQ(host_.Children().size(), 1u);
  EXPECT_EQ(host_.Children()[0].program, "DOOR.EXE");
  EXPECT_EQ(host_.Children()[0].args, (std::vector<std::string>{"2"}));
  EXPECT_EQ(DoorRows().find("old text"), std::string::npos) << "the screen is cleared first";
  EXPECT_EQ(StatusPage(), 1);
}

TEST_F(HotKeysTest, AltFWithAQuestionMarkOrNothingDoesNothing) {
  door.config.Set(config::SysopMacro(3), PString("?DOOR.EXE"));
  door.config.Set(config::SysopMacro(4), PString("   "));
  StartCall(/*local=*/true);
  Write(std::string_view("old text"));
  std::string screen = ScreenText();
  // These are a command starting with a question mark, one of blanks alone, and one that was never
  // set. Comparing the whole screen shows that it is not even cleared for them.
  for (int k : {3, 4, 5}) {
    PressExtended(static_cast<uint8_t>(kAltF1 + k - 1));
    EXPECT_TRUE(host_.Children().empty()) << "Alt-F" << k;
    EXPECT_EQ(ScreenText(), screen) << "Alt-F" << k;
    EXPECT_FALSE(KeyAvailable()) << "Alt-F" << k;
  }
  // Numbers outside 1 to 10 have no key, but a direct call with them must be harmless too.
  RunSysopCommand(0);
  RunSysopCommand(11);
  EXPECT_TRUE(host_.Children().empty());
}

TEST_F(HotKeysTest, AltFWithHashShowsATextFile) {
  std::ofstream(root_ / "NEWS.ASC", std::ios::binary) << "Fresh news today.\r\n";
  // The name after # is given without an extension; the .ASC file in the test's directory is found
  // for it and shown, and no program is started.
  door.config.Set(config::SysopMacro(3), PString("#NEWS"));
  StartCall(/*local=*/true);
  PressExtended(kAltF1 + 2);
  EXPECT_TRUE(host_.Children().empty());
  EXPECT_NE(DoorRows().find("Fresh news today."), std::string::npos) << DoorRows();
}

TEST_F(HotKeysTest, AltJRunsTheShellAndPutsTheScreenBack) {
  host_.SetEnv("COMSPEC", "/bin/sh");
  StartCall(/*local=*/true);
  door.shellLeaveText = PString("\r\nThe sysop has left for a moment.\r\n");
  door.shellReturnText = PString("\r\nThe sysop is back.\r\n");
  Write(std::string_view("before the shell"));
  std::string screenDuringShell;
  int pageDuringShell = -1;
  // The screen and the page can be caught just while the child runs, because the handler puts both
  // back before it returns.
  host_.onChild = [&](const platform::ChildCommand&) {
    screenDuringShell = ScreenText();
    pageDuringShell = StatusPage();
    return true;
  };
  PressExtended(kAltJ);
  ASSERT_EQ(host_.Children().size(), 1u);
  EXPECT_EQ(host_.Children()[0].program, "/bin/sh");
  EXPECT_TRUE(host_.Children()[0].interactiveShell);
  EXPECT_EQ(pageDuringShell, 10);
  EXPECT_EQ(screenDuringShell.find_first_not_of(" \n"), std::string::npos) << screenDuringShell;
  std::string rows = DoorRows();
  EXPECT_NE(rows.find("before the shell"), std::string::npos) << rows;
  EXPECT_LT(rows.find("The sysop has left"), rows.find("The sysop is back."));
  EXPECT_EQ(StatusPage(), 1);
  EXPECT_EQ(Cols(25, 1, 9), "Security:");
}

TEST_F(HotKeysTest, AltJWithoutComspecStartsNothing) {
  host_.UnsetEnv("COMSPEC");
  StartCall(/*local=*/true);
  PressExtended(kAltJ);
  EXPECT_TRUE(host_.Children().empty());
  // Even with no shell to start, the handler still brings up page 1.
  EXPECT_EQ(StatusPage(), 1);
}

// The recorder is a plain function with no access to the fixture, so it keeps its runs in a
// global, which a test has to clear before use.
std::vector<std::string> g_hookRuns;
void RecordHook(const PString& program, const PString& params) {
  g_hookRuns.push_back(program.str() + "|" + params.str());
}

TEST_F(HotKeysTest, AltJThroughTheApplicationsHookWhenConfigured) {
  g_hookRuns.clear();
  host_.SetEnv("COMSPEC", "/bin/sh");
  door.config.Set(config::shellViaHook, true);
  StartCall(/*local=*/true);
  SetChildLauncher(RecordHook);
  PressExtended(kAltJ);
  EXPECT_TRUE(host_.Children().empty());
  // The hook receives the shell's path with empty parameters, hence nothing after the bar, and the
  // host itself starts no child.
  EXPECT_EQ(g_hookRuns, (std::vector<std::string>{"/bin/sh|"}));
}

}  // namespace
