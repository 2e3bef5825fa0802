// The seams the lower layers call up through, and the start state every
// module returns to: a fresh door leaves nothing of any module behind, the
// output filter's caller-text pairs nest, and a wait sleeps past one tick
// only for watchdogs that act by the clock alone.
#include "core/upward.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "comm/door_console.h"
#include "comm/fossil_port.h"
#include "comm/key_input.h"
#include "comm/local_render.h"
#include "comm/screen_services.h"
#include "comm/terminal.h"
#include "door/door_hooks.h"
#include "platform/pc_keys.h"
#include "services/language_state.h"
#include "services/node_files.h"
#include "support/sysop_fixture.h"
#include "sysop/chat.h"
#include "sysop/control_code_state.h"
#include "sysop/control_codes.h"
#include "sysop/hot_keys.h"
#include "sysop/seat_facts.h"
#include "sysop/watchdog_state.h"
#include "sysop/watchdogs.h"

using namespace qova::rt;

namespace {

class UpwardSeamsTest : public sysoptest::SysopTest {};

// Watchdogs that count their runs and, unlike the door's, may act on any poll.
struct AnyPollWatchdogs : DoorWatchdogs {
  bool ActsOnlyByClock() const override { return false; }
};

TEST_F(UpwardSeamsTest, AFreshDoorKeepsNothingOfAnyModule) {
  static AnyPollWatchdogs foreignWatchdogs;
  const struct {
    const char* module;
    std::function<void()> dirty;  // leaves state behind through the module's own functions
    std::function<bool()> fresh;  // the module as a fresh door has it
  } cases[] = {
      {"watchdogs",
       [] {
         SetInactivityCounting(true);
         SetChargingSuspended(true);
         SetTimeLeftWarning(WarnTimeLeft);
         SetInactivityWarning(WarnInactivity);
         CountTicks();
       },
       [] {
         return !InactivityCounting() && !ChargingSuspended() && !CurrentTimeLeftWarning() &&
                !CurrentInactivityWarning() && sysop::WatchdogStateForTest().lastTickCount == 0;
       }},
      {"hot keys", [] { SetHotKey(5, [] {}); InstallSysopHotKeys(); },
       [] { return !HotKey(5) && !HotKey(kAltQ) && !HotKey(kAltF1); }},
      {"chat key (a fresh door offers Alt-C again)", [] { SetChatKey(false); },
       [] {
         InstallChatKey();
         return static_cast<bool>(HotKey(kAltC));
       }},
      {"control codes",
       [] {
         DoorControlCodes codes;
         codes.Filter('`');
         codes.Filter('F');
         codes.BeginCallerText();
         codes.SetMeasuring(true);
       },
       [] {
         const auto& s = sysop::ControlCodeStateForTest();
         return s.codeBuffer.empty() && !s.callerText && !s.measuring;
       }},
      {"seat", [] { SetSeatOffered(true); }, [] { return !SeatOffered(); }},
      {"node activity", [] { WriteUserDoes("Reading rumours"); },
       [] { return NodeActivity().empty() && NodeActivityChanges() == 0; }},
      {"language", [] { services::LanguageStateForTest().promptCount = 12; },
       [] { return services::LanguageStateForTest().promptCount == 0; }},
      {"port", [] { SetPort(0); }, [] { return comm::SelectedPort() == comm::kNoPort; }},
      {"attributes", [] { comm::SetLocalAttr(0x1E); comm::NoteCallerAttr(0x4F); },
       [] { return comm::LocalAttr() == 0x07 && comm::CallerAttr() == 0x07; }},
      {"local renderer",
       [] {
         comm::SetAvatarInsertForTest(true);
         AvatarFilter(0x16);  // an AVATAR command begun
         // The cursor saved at column 5, row 3, and a sequence left open.
         platform::TheConsole().Screen().SetCursorAbsolute(5, 3);
         for (uint8_t b : std::string_view("\x1b[s\x1b[5")) AnsiRender(b);
       },
       [] {
         const comm::AnsiRendererState ansi = comm::AnsiRendererStateForTest();
         return !comm::AvatarInsertOn() && comm::AvatarBytesCollected() == 0 && !ansi.inEscape &&
                ansi.paramIndex == 0 && ansi.savedColumn == 1 && ansi.savedRow == 1;
       }},
      {"console", [] { InstallDoorConsole(); comm::SetAbortKeysForTest(PString("q")); },
       [] { return !comm::ConsoleInstalled() && comm::AbortKeys().empty(); }},
      {"key input", [] { comm::SetHotKeysEnabled(true); comm::SetKeyBuffersForTest(PString("ab"), PString("c")); },
       [] { return !comm::HotKeysEnabled() && !comm::KeysBuffered(); }},
      {"registered seams", [] { Upward().watchdogs = &foreignWatchdogs; Upward().outputFilter = nullptr; },
       [] {
         return Upward().watchdogs != nullptr && Upward().watchdogs != &foreignWatchdogs &&
                Upward().outputFilter != nullptr && Upward().hotKeys != nullptr &&
                Upward().statusPages != nullptr && Upward().commandRunner != nullptr;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.module);
    ResetDoor();
    c.dirty();
    ASSERT_FALSE(c.fresh()) << "the case leaves no state behind to reset";
    ResetDoor();
    EXPECT_TRUE(c.fresh());
  }
}

TEST_F(UpwardSeamsTest, CallerTextPairsNestAndPutBackWhatEachFound) {
  DoorControlCodes codes;
  const auto& s = sysop::ControlCodeStateForTest();
  codes.Filter('`');
  codes.Filter('F');  // the door's own text has a code open
  codes.BeginCallerText();
  EXPECT_FALSE(codes.CodeOpen());
  EXPECT_TRUE(s.callerText);
  codes.Filter('`');  // the message opens one of its own
  codes.BeginCallerText();
  EXPECT_FALSE(codes.CodeOpen());
  codes.EndCallerText();
  EXPECT_EQ(s.codeBuffer, PString("`"));
  EXPECT_TRUE(s.callerText);
  codes.EndCallerText();
  EXPECT_EQ(s.codeBuffer, PString("`F"));
  EXPECT_FALSE(s.callerText);
  codes.EndCallerText();  // one too many changes nothing
  EXPECT_EQ(s.codeBuffer, PString("`F"));
}

TEST_F(UpwardSeamsTest, AWaitSleepsLongOnlyForWatchdogsThatActByTheClockAlone) {
  static AnyPollWatchdogs anyPoll;
  const struct {
    const char* name;
    PollWatchdogs* watchdogs;  // nullptr: the door's own
    bool longSleep;
  } cases[] = {
      {"the door's watchdogs", nullptr, true},
      {"watchdogs that may act on any poll", &anyPoll, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ResetDoor();
    StartCall(/*local=*/true);
    if (c.watchdogs != nullptr) Upward().watchdogs = c.watchdogs;
    RunWatchdogs();
    const uint32_t before = host_.Clock().Ticks();
    IdleUntilDue();
    const uint32_t slept = host_.Clock().Ticks() - before;
    if (c.longSleep) {
      EXPECT_GT(slept, 1u);
    } else {
      EXPECT_LE(slept, 1u);
    }
  }
}

}  // namespace
