// Key input: both sides merged into one stream of PC key codes, the remote
// mapping, hot keys and status-page keys, the inactivity check.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "comm/door_console.h"
#include "comm/fossil_port.h"
#include "comm/key_input.h"
#include "core/door_exit.h"
#include "core/call_facts.h"
#include "support/console_fixture.h"
#include "sysop/hot_keys.h"
#include "sysop/watchdogs.h"
#include "sysop/watchdog_state.h"

using namespace qova::rt;

namespace {

using consoletest::ConsoleTest;

// ReadKey hands out one code per call, so an extended key costs two reads: 0 first, then its scan
// code. The expected lists below count both, as in {0, 72} for Up.
class KeyInputTest : public ConsoleTest {
 protected:
  // Reads n keys.
  std::vector<int> Read(int n) {
    std::vector<int> keys;
    for (int i = 0; i < n; ++i) keys.push_back(ReadKey());
    return keys;
  }
};

// The caller is connected and has typed "r", but without StartCaller that byte does not make
// KeyAvailable true. The local pair 0, 72 does, and it is read back unchanged.
TEST_F(KeyInputTest, BeforeStartUpOnlyTheLocalKeyboardCounts) {
  host_.ConnectCaller(0);
  SetPort(0);
  host_.CallerTypes("r");
  EXPECT_FALSE(KeyAvailable());
  host_.LocalKeysAt(0, {0, 72});
  EXPECT_TRUE(KeyAvailable());
  EXPECT_EQ(Read(2), (std::vector<int>{0, 72}));
}

struct RemoteCase {
  const char* name;
  // A std::string rather than a char pointer, so that a received sequence can contain a NUL byte.
  std::string received;
  std::vector<int> keys;
};
// googletest finds this overload by argument-dependent lookup and prints the case's name instead
// of the struct's raw bytes.
void PrintTo(const RemoteCase& c, std::ostream* os) { *os << c.name; }

class RemoteMapping : public KeyInputTest, public ::testing::WithParamInterface<RemoteCase> {};

TEST_P(RemoteMapping, CallerBytesBecomePcKeys) {
  StartCaller();
  host_.CallerTypes(GetParam().received);
  EXPECT_EQ(Read(static_cast<int>(GetParam().keys.size())), GetParam().keys);
  // An empty buffer shows that the bytes gave exactly the expected codes, with no extra ones left
  // behind the last read.
  EXPECT_TRUE(comm::CallerKeysBuffered().empty());
}

// An unknown sequence loses nothing: ESC [ Z comes out as its three bytes. NulPair needs the
// explicit length 2, because a string built from the bare literal would end at the NUL.
INSTANTIATE_TEST_SUITE_P(
    Table, RemoteMapping,
    ::testing::Values(
        RemoteCase{"Up", "\x1b[A", {0, 72}}, RemoteCase{"Down", "\x1b[B", {0, 80}},
        RemoteCase{"Right", "\x1b[C", {0, 77}}, RemoteCase{"Left", "\x1b[D", {0, 75}},
        RemoteCase{"Home", "\x1b[H", {0, 71}}, RemoteCase{"End", "\x1b[K", {0, 79}},
        RemoteCase{"OtherCsi", "\x1b[Z", {27, '[', 'Z'}}, RemoteCase{"EscX", "\x1bx", {27, 'x'}},
        RemoteCase{"CtrlA", "\x01", {0, 115}}, RemoteCase{"CtrlC", "\x03", {0, 81}},
        RemoteCase{"CtrlF", "\x06", {0, 116}}, RemoteCase{"CtrlG", "\x07", {0, 83}},
        RemoteCase{"CtrlR", "\x12", {0, 73}}, RemoteCase{"CtrlV", "\x16", {0, 82}},
        RemoteCase{"Del", "\x7f", {0, 83}}, RemoteCase{"NulPair", std::string("\0K", 2), {0, 75}},
        RemoteCase{"Plain", "aZ\r", {'a', 'Z', 13}}),
    [](const auto& info) { return std::string(info.param.name); });

// ESC may begin a sequence, so ReadKey has to wait briefly for a second byte before it returns 27.
// The "q" at 500 ms lies well outside that wait and must arrive as a key of its own.
TEST_F(KeyInputTest, EscAloneIsEscAfterAboutATenthOfASecond) {
  StartCaller();
  host_.CallerTypes("\x1b");
  host_.CallerBytesAt(500, "q");
  uint64_t before = host_.ElapsedMs();
  EXPECT_EQ(ReadKey(), 27);
  uint64_t waited = host_.ElapsedMs() - before;
  EXPECT_GE(waited, 90u);
  EXPECT_LE(waited, 150u);
  EXPECT_EQ(ReadKey(), 'q');
}

// The short limit after ESC does not apply once "[" has come: the "C" three seconds later still
// completes the Right key, 0, 77.
TEST_F(KeyInputTest, EscBracketWaitsForItsThirdByte) {
  StartCaller();
  host_.CallerTypes("\x1b[");
  host_.CallerBytesAt(3000, "C");
  EXPECT_EQ(Read(2), (std::vector<int>{0, 77}));
  EXPECT_GE(host_.ElapsedMs(), 3000u);
}

// With no third byte coming, ReadKey stays in its wait until the carrier drops at 2000 ms, and
// then leaves by DoorExit instead of returning a partial key.
TEST_F(KeyInputTest, OnlyTheWatchdogsEndTheWaitAfterEscBracket) {
  StartCaller();
  host_.CallerTypes("\x1b[");
  host_.DropCarrierAt(2000);
  EXPECT_THROW(ReadKey(), DoorExit);
  EXPECT_GE(host_.ElapsedMs(), 2000u);
}

// A NUL is taken as the first half of a pair when a byte follows it at once, as in NulPair. Here
// the next byte is a second away, so the NUL vanishes and "k" is read as a plain key.
TEST_F(KeyInputTest, LoneNulFromTheCallerIsDropped) {
  StartCaller();
  host_.CallerTypes(std::string("\0", 1));
  host_.CallerBytesAt(1000, "k");
  EXPECT_EQ(ReadKey(), 'k');
}

TEST_F(KeyInputTest, LocalKeysComeFirstButARemotePairIsNeverSplit) {
  StartCaller();
  host_.CallerTypes("b");
  host_.TypeLocal("a");
  EXPECT_EQ(Read(2), (std::vector<int>{'a', 'b'}));
  EXPECT_TRUE(comm::LastKeyWasLocal() == false);

  host_.CallerTypes(std::string("\0K", 2));
  EXPECT_EQ(ReadKey(), 0);
  host_.TypeLocal("z");
  // The 0 has already been handed out, so the 75 belonging to it must come before the newer local
  // "z". Otherwise the door would take "z" for the scan code.
  EXPECT_EQ(Read(2), (std::vector<int>{75, 'z'}));
  EXPECT_TRUE(comm::LastKeyWasLocal());
}

// Keys that do not match are consumed, not kept: the local pair 0, 80 and "x", and the caller's Up
// and "q", are all gone when "N" ends the wait. That is why both buffers must be empty.
TEST_F(KeyInputTest, WaitForKeyIgnoresExtendedKeysAndOtherLetters) {
  StartCaller();
  host_.CallerTypes("\x1b[Aq");
  host_.LocalKeysAt(0, {0, 80, 'x'});
  host_.CallerBytesAt(200, "N");
  EXPECT_EQ(WaitForKey(PString("YN")), 'N');
  EXPECT_TRUE(comm::LocalKeysBuffered().empty());
  EXPECT_TRUE(comm::CallerKeysBuffered().empty());
  // Character 0 in the set matches any extended key.
  host_.CallerTypes("a\x1b[B");
  EXPECT_EQ(WaitForKey(PString::Char(0)), 0);
}

// PutBackKey takes no side as an argument; it relies on where the last ReadKey got its key. It
// therefore has to be called before another key is read from the other side.
TEST_F(KeyInputTest, PutBackGoesToTheBufferTheLastKeyCameFrom) {
  StartCaller();
  host_.CallerTypes("r");
  EXPECT_EQ(ReadKey(), 'r');
  PutBackKey('r');
  EXPECT_EQ(comm::CallerKeysBuffered(), PString("r"));
  host_.TypeLocal("l");
  EXPECT_EQ(ReadKey(), 'l');
  PutBackKey('l');
  EXPECT_EQ(comm::LocalKeysBuffered(), PString("l"));
}

TEST_F(KeyInputTest, FullBuffersAreNotPolled) {
  StartCaller();
  // The local buffer starts full at 250 and the caller's has one place left at 249. Polling may
  // therefore take "R", which makes 250, but neither "S" nor the local "L".
  comm::SetKeyBuffersForTest(PString(250, 'x'), PString(249, 'y'));
  host_.TypeLocal("L");
  host_.CallerTypes("RS");
  EXPECT_TRUE(KeyAvailable());
  EXPECT_EQ(comm::LocalKeysBuffered().size(), 250u);
  EXPECT_EQ(comm::CallerKeysBuffered().size(), 250u);
  EXPECT_EQ(comm::CallerKeysBuffered().back(), 'R');
  // The "L" is still waiting in the console, so a full buffer delays a key rather than losing it.
  EXPECT_TRUE(host_.Console().LocalKeyPressed());
}

// ---- Hot keys and status pages --------------------------------------------

std::vector<int> handlerRuns;
PString abortKeysSeenByHandler;

// Pressing the same hot key from inside its own handler shows that handlers do not nest: the key
// arrives as 0, 35 through ReadKey, and handlerRuns grows by one, not two.
void RecordingHandler() {
  handlerRuns.push_back(1);
  abortKeysSeenByHandler = comm::AbortKeys();
  // A hot key pressed while the handler reads keys is buffered, not run.
  platform::FakeHost& host = static_cast<platform::FakeHost&>(platform::TheHost());
  host.LocalExtendedKey(35);
  EXPECT_EQ(ReadKey(), 0);
  EXPECT_EQ(ReadKey(), 35);
}

class HotKeyTest : public KeyInputTest {
 protected:
  // The handler is a free function and records into namespace-scope variables, which outlive a
  // test, so they are reset for each one. "unset" makes an empty value proof that the handler ran
  // and saw no abort keys.
  HotKeyTest() {
    handlerRuns.clear();
    abortKeysSeenByHandler = PString("unset");
  }
};

TEST_F(HotKeyTest, AHotKeyRunsItsHandlerOnceAndBuffersNothing) {
  StartCaller();
  SetHotKey(35, RecordingHandler);  // Alt-H
  comm::SetAbortKeysForTest(PString("Ss"));
  host_.LocalExtendedKey(35);
  // Polling is what runs the handler. Both codes of the key are used up there, so KeyAvailable
  // reports nothing to read.
  EXPECT_FALSE(KeyAvailable());
  EXPECT_EQ(handlerRuns.size(), 1u);
  EXPECT_TRUE(abortKeysSeenByHandler.empty());
  EXPECT_EQ(comm::AbortKeys(), PString("Ss"));
  EXPECT_TRUE(comm::HotKeysEnabled());
  EXPECT_TRUE(comm::LocalKeysBuffered().empty());
}

TEST_F(HotKeyTest, AnExtendedKeyWithoutHandlerIsBuffered) {
  StartCaller();
  host_.LocalExtendedKey(35);
  EXPECT_EQ(Read(2), (std::vector<int>{0, 35}));
  // Codes past the table have no handler.
  host_.LocalExtendedKey(200);
  EXPECT_EQ(Read(2), (std::vector<int>{0, 200}));
}

// Switching hot keys off leaves the handler installed, but the key then takes the ordinary path
// into the buffer.
TEST_F(HotKeyTest, AHotKeyDoesNotRunWhileHotKeysAreOff) {
  StartCaller();
  SetHotKey(35, RecordingHandler);
  comm::SetHotKeysEnabled(false);
  host_.LocalExtendedKey(35);
  EXPECT_EQ(Read(2), (std::vector<int>{0, 35}));
  EXPECT_TRUE(handlerRuns.empty());
}

void EndingHandler() { EndDoor(0); }

TEST_F(HotKeyTest, AHandlerThatEndsTheDoorStillPutsTheAbortKeysBack) {
  StartCaller();
  SetHotKey(45, EndingHandler);  // Alt-X
  comm::SetAbortKeysForTest(PString("S"));
  host_.LocalExtendedKey(45);
  // DoorExit passes out through KeyAvailable, so the abort keys and the hot-key switch must be
  // restored during unwinding, not just after a normal return.
  EXPECT_THROW(KeyAvailable(), DoorExit);
  EXPECT_EQ(comm::AbortKeys(), PString("S"));
  EXPECT_TRUE(comm::HotKeysEnabled());
}

TEST_F(HotKeyTest, PageKeysShowTheirStatusPageAndBufferNothing) {
  StartCaller();
  host_.LocalExtendedKey(63);  // F5
  EXPECT_FALSE(KeyAvailable());
  // In these cases the page number is the scan code less 58: 63 gives 5, 66 gives 8 and 68 gives
  // 10.
  EXPECT_EQ(door.exitInfo.Get(exitinfo::statusLine), 5);
  // F8 without a handler: the page only.
  host_.LocalExtendedKey(66);
  EXPECT_FALSE(KeyAvailable());
  EXPECT_EQ(door.exitInfo.Get(exitinfo::statusLine), 8);
  EXPECT_TRUE(comm::LocalKeysBuffered().empty());
  // F10 takes the status line off.
  host_.LocalExtendedKey(68);
  EXPECT_FALSE(KeyAvailable());
  EXPECT_EQ(door.exitInfo.Get(exitinfo::statusLine), 10);
}

TEST_F(HotKeyTest, F8WithAHandlerRunsItAndThenShowsPage8) {
  StartCaller();
  SetHotKey(66, RecordingHandler);
  host_.LocalExtendedKey(66);
  EXPECT_FALSE(KeyAvailable());
  EXPECT_EQ(handlerRuns.size(), 1u);
  EXPECT_EQ(door.exitInfo.Get(exitinfo::statusLine), 8);
  // A page key with a handler installed is still only a page key.
  SetHotKey(63, RecordingHandler);
  host_.LocalExtendedKey(63);
  EXPECT_FALSE(KeyAvailable());
  // The count stays at 1 from the F8 press, so the handler installed for F5 was not called.
  EXPECT_EQ(handlerRuns.size(), 1u);
  EXPECT_EQ(door.exitInfo.Get(exitinfo::statusLine), 5);
}

// ---- Inactivity ---------------------------------------------------------------

std::vector<int> idleMinutesSeen;
// Returning true tells the inactivity check to disconnect. The recorded minutes show both how
// often the hook was asked and with what values.
bool DisconnectAfterFour(uint16_t minutes) {
  idleMinutesSeen.push_back(minutes);
  return minutes >= 4;
}

class InactivityTest : public KeyInputTest {
 protected:
  InactivityTest() {
    idleMinutesSeen.clear();
    // Sixty minutes keeps the caller's time limit well clear of the four idle minutes, so that the
    // inactivity check is what ends the call.
    door.exitInfo.Set(exitinfo::timeLimit, 60);
    door.config.Set(config::logFileName, PString("DOOR.LOG"));
    SetInactivityCounting(true);
    SetInactivityWarning(DisconnectAfterFour);
  }
};

TEST_F(InactivityTest, TheHookIsAskedOnceAMinuteAndDisconnects) {
  StartCaller();
  EXPECT_THROW(ReadKey(), DoorExit);
  EXPECT_EQ(idleMinutesSeen, (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(host_.DtrLowered(), 1);
  std::string log = consoletest::ReadText(root_ / "DOOR.LOG");
  EXPECT_NE(log.find("Keyboard inactivity timeout. User disconnected."), std::string::npos) << log;
  // About four minutes of virtual time went by.
  EXPECT_GE(host_.ElapsedMs(), 4u * 60 * 1000);
  EXPECT_LT(host_.ElapsedMs(), 5u * 60 * 1000);
}

TEST_F(InactivityTest, AKeyStartsTheCountAgain) {
  StartCaller();
  // The key comes at 150 seconds, after the hook was asked at minutes 1 and 2 but before minute 3.
  host_.CallerBytesAt(150 * 1000, "k");
  EXPECT_EQ(ReadKey(), 'k');
  EXPECT_EQ(idleMinutesSeen, (std::vector<int>{1, 2}));
  EXPECT_EQ(sysop::WatchdogStateForTest().inactivityTicks, 0);
  EXPECT_EQ(sysop::WatchdogStateForTest().lastInactivityCheck, 0);
  EXPECT_THROW(ReadKey(), DoorExit);
  // The list is cumulative: 1, 2 from the first wait, then a full 1 to 4 from the second, which
  // shows that the count began again at zero.
  EXPECT_EQ(idleMinutesSeen, (std::vector<int>{1, 2, 1, 2, 3, 4}));
}

}  // namespace
