// The rumour door for a remote caller: the caller's keys drive it, and what
// the caller's terminal shows (judged by libvterm from the bytes received)
// is what the sysop's screen shows.
#include <gtest/gtest.h>

#include <filesystem>
#include <cstring>
#include <string>

#include "app/rumour_door.h"
#include "door/door_hooks.h"
#include "door/exit_handler.h"
#include "sysop/chat.h"
#include "support/bbs_fixture.h"
#include "support/vterm_screen.h"

using namespace qova::rt;
using namespace rumour;

namespace {

class RumourCaller : public bbstest::BbsTest {
 protected:
  void Start(uint8_t statusPage, bbstree::Graphics graphics = bbstree::Graphics::kAnsi) {
    bbstree::TreeOptions o;
    o.baud = 38400;
    o.graphics = graphics;
    o.statusPage = statusPage;
    MakeTree(o);
    host_.ConnectCaller(0);  // COM1
  }
  std::string DatPath() const { return (root_ / "doors" / "rumour" / "RUMOUR.DAT").string(); }

  // The caller's terminal and the local screen agree cell by cell on the
  // rectangle from (left, top) to (right, bottom).
  void ExpectScreensAgree(int left, int top, int right, int bottom) {
    vtjudge::TerminalScreen caller;
    caller.Feed(host_.Sent());
    for (int row = top; row <= bottom; ++row) {
      for (int col = left; col <= right; ++col) {
        const platform::Cell local = host_.Console().Screen().At(col, row);
        ASSERT_EQ(caller.Char(col, row), local.ch) << col << "," << row << ": " << host_.RowText(row);
        if (local.ch == ' ') continue;  // a blank's foreground does not show
        ASSERT_EQ(caller.Attr(col, row), local.attr) << col << "," << row;
      }
    }
  }
  void ExpectCursorsAgree() {
    vtjudge::TerminalScreen caller;
    caller.Feed(host_.Sent());
    EXPECT_EQ(caller.CursorCol(), host_.Console().Screen().CursorCol());
    EXPECT_EQ(caller.CursorRow(), host_.Console().Screen().CursorRow());
  }
};

TEST_F(RumourCaller, AnsiCallerSavesWithTheCursorKeys) {
  Start(10);
  host_.CallerBytesAt(2000, "Heard it from the caller\r");
  host_.CallerBytesAt(3000, "\x1b[C");  // Right: ABORT
  host_.CallerBytesAt(4000, "\x1b[D");  // Left: SAVE again
  host_.CallerBytesAt(5000, "\r");
  EXPECT_EQ(RunDoorProgram(RunRumourDoor), 0);
  EXPECT_EQ(bbstest::ReadFile(DatPath()), std::string(18, ' ') + "Heard it from the caller\r\n");
  ExpectScreensAgree(1, 1, 80, 25);
  ExpectCursorsAgree();
}

TEST_F(RumourCaller, TitleScreenLooksTheSameOnBothSides) {
  Start(10);
  host_.SetTimeLimitMs(5000);
  EXPECT_THROW(RunDoorProgram(RunRumourDoor), platform::FakeHostTimeout);
  ExpectScreensAgree(1, 1, 80, 25);
  ExpectCursorsAgree();
}

TEST_F(RumourCaller, SelectorLooksTheSameOnBothSides) {
  Start(1);  // with the status line: the door has rows 1 to 23
  host_.CallerBytesAt(2000, "abc\r");
  host_.CallerBytesAt(3000, "\x1b[C");
  host_.SetTimeLimitMs(5000);
  EXPECT_THROW(RunDoorProgram(RunRumourDoor), platform::FakeHostTimeout);
  // The last cell of the pattern, column 80 of row 23, is the last cell of
  // the local window, and writing it scrolls the local window by a row; the
  // caller's 25-row terminal does not scroll there. The banner and the box
  // are drawn after that and look the same on both sides.
  ExpectScreensAgree(16, 4, 64, 11);
  ExpectScreensAgree(10, 18, 71, 20);
  ExpectCursorsAgree();
}

// AVATAR and plain callers get no ANSI sequence at all; the door still runs
// its whole way (a plain terminal cannot move up, so every move that would
// is left out).
TEST_F(RumourCaller, AvatarAndPlainCallersSaveWithoutAnsi) {
  for (auto graphics : {bbstree::Graphics::kAvatar, bbstree::Graphics::kPlain}) {
    SCOPED_TRACE(graphics == bbstree::Graphics::kAvatar ? "avatar" : "plain");
    ResetDoor();
    host_.ClearSent();
    std::filesystem::remove(DatPath());
    Start(10, graphics);
    host_.SetTimeLimitMs(host_.ElapsedMs() + 60000);
    host_.CallerBytesAt(host_.ElapsedMs() + 2000, "abc\r");
    host_.CallerBytesAt(host_.ElapsedMs() + 3000, "\r");
    EXPECT_EQ(RunDoorProgram(RunRumourDoor), 0);
    EXPECT_EQ(bbstest::ReadFile(DatPath()), std::string(28, ' ') + "abc\r\n");
    EXPECT_EQ(host_.Sent().find('\x1b'), std::string::npos);
    EXPECT_NE(host_.Sent().find("Another Qel Production"), std::string::npos);
  }
}

// The sysop breaks in for a two-minute chat while the caller types the
// rumour: the call goes on where it was, on both screens, and the chat's
// minutes are not charged.
constexpr uint64_t kChatStartMs = 3000, kChatEndMs = kChatStartMs + 120000;
class RumourChat : public RumourCaller {
 protected:
  void ScheduleCall() {
    host_.CallerBytesAt(2000, "Heard");
    host_.LocalKeysAt(kChatStartMs, {0, 46});  // Alt-C
    host_.CallerBytesAt(kChatStartMs + 1000, "hello sysop\r");
    host_.LocalKeysAt(kChatStartMs + 2000, {'h', 'i', 13});
    host_.LocalKeysAt(kChatEndMs, {0, 46});
    host_.CallerBytesAt(kChatEndMs + 3000, " it\r");
    host_.CallerBytesAt(kChatEndMs + 4000, "\r");  // SAVE
  }
};

TEST_F(RumourChat, BothSidesTypeAndTheTextsFrameTheChat) {
  Start(10);
  ScheduleCall();
  host_.SetTimeLimitMs(kChatStartMs + 5000);
  EXPECT_THROW(RunDoorProgram(RunRumourDoor), platform::FakeHostTimeout);
  vtjudge::TerminalScreen caller;
  caller.Feed(host_.Sent());
  int start = 0;
  for (int row = 1; row <= 25 && start == 0; ++row)
    if (host_.RowText(row).rfind("Sysop breaking in for a chat:", 0) == 0) start = row;
  ASSERT_GT(start, 0);
  EXPECT_EQ(host_.RowText(start + 1).substr(0, 12), "hello sysop ");
  EXPECT_EQ(host_.RowText(start + 2).substr(0, 3), "hi ");
  ExpectScreensAgree(1, start, 80, start + 2);
  EXPECT_EQ(caller.Attr(1, start + 1), kChatCallerColour);
  EXPECT_EQ(caller.Attr(1, start + 2), kChatSysopColour);
}

TEST_F(RumourChat, AfterTheChatTheCallerSeesTheDoorAgainAndTheRumourIsSaved) {
  Start(10);
  ScheduleCall();
  host_.SetTimeLimitMs(kChatEndMs + 2000);
  EXPECT_THROW(RunDoorProgram(RunRumourDoor), platform::FakeHostTimeout);
  EXPECT_NE(host_.Sent().find("Sysop chat mode ended"), std::string::npos);
  EXPECT_EQ(host_.RowText(19).substr(10, 5), "Heard");
  ExpectScreensAgree(1, 1, 80, 25);
  ExpectCursorsAgree();
}

TEST_F(RumourChat, TheChatsMinutesAreNotChargedAndTheRumourEntryGoesOn) {
  Start(10);
  ScheduleCall();
  EXPECT_EQ(RunDoorProgram(RunRumourDoor), 0);
  EXPECT_EQ(bbstest::ReadFile(DatPath()), std::string(26, ' ') + "Heard it\r\n");
  ExitInfoImage back;
  std::string bytes = bbstest::ReadFile(tree_.exitInfoFile);
  ASSERT_EQ(bytes.size(), exitinfo::kSize);
  std::memcpy(back.data(), bytes.data(), exitinfo::kSize);
  EXPECT_EQ(back.Get(exitinfo::timeLimit), 60);  // two minutes of the call were the chat's
  EXPECT_EQ(back.Get(exitinfo::elapsed), 0);
}

}  // namespace
