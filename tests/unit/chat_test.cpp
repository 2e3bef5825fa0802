// Chat between the sysop and the caller on the test host: the texts that open
// and close it, each side's characters on both screens in its own colour,
// the row editing (Enter, Backspace, word wrap at column 79), the clock and
// the idle count resting, the status line, and the door's screen coming back.
#include "sysop/chat.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "comm/key_input.h"
#include "comm/screen_services.h"
#include "comm/terminal.h"
#include "services/language.h"
#include "support/sysop_fixture.h"
#include "support/vterm_screen.h"
#include "sysop/hot_keys.h"
#include "sysop/watchdogs.h"
#include "core/upward.h"

using namespace qova::rt;

namespace {

constexpr uint8_t kAltC = 46, kAltH = 35, kEsc = 27;
const std::vector<uint8_t> kAltCKey = {0, kAltC};

class ChatTest : public sysoptest::SysopTest {
 protected:
  void Start(bool local = false) {
    StartCall(local);
    door.chatStartText = GetPrompt(69);
    door.chatEndText = GetPrompt(71);
  }
  // Runs a chat until the virtual clock reaches limitMs, leaving both screens
  // as the chat left them.
  void ChatUntil(uint64_t limitMs) {
    host_.SetTimeLimitMs(limitMs);
    EXPECT_THROW(RunChat(), platform::FakeHostTimeout);
    host_.SetTimeLimitMs(3ull * 3600 * 1000);
  }
  // The row holding text, 0 when none does.
  int RowOf(const std::string& text) const {
    for (int row = 1; row <= 25; ++row)
      if (Row(row).find(text) != std::string::npos) return row;
    return 0;
  }
  static std::string Trimmed(std::string s) {
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
  }
};

TEST_F(ChatTest, StartAndEndTextsReachBothScreens) {
  Start();
  host_.LocalKeysAt(1000, kAltCKey);
  RunChat();
  const std::string& sent = host_.Sent();
  std::size_t start = sent.find("Sysop breaking in for a chat:");
  std::size_t end = sent.find("Sysop chat mode ended");
  ASSERT_NE(start, std::string::npos);
  ASSERT_NE(end, std::string::npos);
  EXPECT_LT(start, end);
}

TEST_F(ChatTest, EachSidesCharactersShowOnBothScreensInItsOwnColour) {
  Start();
  host_.LocalKeysAt(1000, {'H', 'i'});
  host_.CallerBytesAt(2000, "yo");
  ChatUntil(5000);
  const int chatRow = RowOf("Sysop breaking in for a chat:") + 1;
  ASSERT_GT(chatRow, 1);
  EXPECT_EQ(Trimmed(Row(chatRow)), "Hiyo");
  EXPECT_EQ(AttrAt(1, chatRow), kChatSysopColour);
  EXPECT_EQ(AttrAt(2, chatRow), kChatSysopColour);
  EXPECT_EQ(AttrAt(3, chatRow), kChatCallerColour);
  EXPECT_EQ(AttrAt(4, chatRow), kChatCallerColour);
  // The caller's terminal got both sides' characters too (a plain caller: no colours).
  EXPECT_NE(host_.Sent().find("Hiyo"), std::string::npos);
}

// What the caller types in a chat, and the rows it leaves below the start text.
struct TypingCase {
  const char* name;
  std::string typed;
  std::vector<std::string> rows;
};

std::string Words(int n, const std::string& word) {
  std::string s;
  for (int i = 0; i < n; ++i) s += word;
  return s;
}

class ChatTyping : public ChatTest, public ::testing::WithParamInterface<TypingCase> {};

TEST_P(ChatTyping, LeavesTheseRows) {
  const TypingCase& c = GetParam();
  Start();
  host_.CallerBytesAt(1000, c.typed);
  ChatUntil(60000);
  const int first = RowOf("Sysop breaking in for a chat:") + 1;
  ASSERT_GT(first, 1);
  for (std::size_t i = 0; i < c.rows.size(); ++i)
    EXPECT_EQ(Trimmed(Row(first + static_cast<int>(i))), c.rows[i]) << "row " << i;
  EXPECT_EQ(Trimmed(Row(first + static_cast<int>(c.rows.size()))), "");
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ChatTyping,
    ::testing::Values(
        TypingCase{"Backspace", "abc\bd", {"abd"}},
        TypingCase{"BackspaceStopsAtTheRowStart", "a\b\b\bb", {"b"}},
        TypingCase{"EnterStartsARow", "ab\rcd", {"ab", "cd"}},
        TypingCase{"BackspaceNeverReachesTheRowAbove", "ab\r\bc", {"ab", "c"}},
        TypingCase{"ControlCharactersAndEscapesAreDropped", "a\x01\x1b[1mb", {"a[1mb"}},
        TypingCase{"ABackquoteIsOnlyABackquote", "`A4:x", {"`A4:x"}},
        // 13 words of 6 fill 78 columns; "a" lands on column 79 and goes on
        // to the next row with the rest of its word.
        TypingCase{"TheWordAtColumn79MovesToTheNextRow", Words(13, "12345 ") + "abcdefgh",
                   {Words(12, "12345 ") + "12345", "abcdefgh"}},
        TypingCase{"ARowOfOneWordBreaksAt79", std::string(85, 'x'), {std::string(79, 'x'), std::string(6, 'x')}},
        TypingCase{"ASpaceOnAFullRowIsTheLineEnd", std::string(79, 'y') + " z", {std::string(79, 'y'), "z"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ChatTest, TheWrappedWordKeepsItsTypistsColour) {
  Start();
  host_.LocalKeysAt(1000, std::vector<uint8_t>(74, 's'));
  host_.CallerBytesAt(2000, " abcd");  // the row is full at "d"
  host_.LocalKeysAt(3000, {'e'});      // the sysop's "e" sends the caller's word on
  ChatUntil(5000);
  const int first = RowOf("Sysop breaking in for a chat:") + 1;
  EXPECT_EQ(Trimmed(Row(first)), std::string(74, 's'));
  EXPECT_EQ(Trimmed(Row(first + 1)), "abcde");
  for (int col = 1; col <= 4; ++col) EXPECT_EQ(AttrAt(col, first + 1), kChatCallerColour) << col;
  EXPECT_EQ(AttrAt(5, first + 1), kChatSysopColour);
}

TEST_F(ChatTest, MinutesOfChatChargeNothingAndNeverTimeOut) {
  Start();
  // Five silent minutes: without the chat the caller would have been warned
  // at three and disconnected at four.
  host_.LocalKeysAt(5 * 60 * 1000, kAltCKey);
  EXPECT_EQ(ExitCodeOf([] { RunChat(); }), -1);
  EXPECT_EQ(door.exitInfo.Get(exitinfo::timeLimit), 60);
  EXPECT_EQ(door.exitInfo.Get(exitinfo::elapsed), 0);
  EXPECT_EQ(host_.Sent().find("inactivity"), std::string::npos);
  EXPECT_EQ(host_.DtrLowered(), 0);
  // Afterwards the clock and the idle count run again, from the chat's end.
  host_.SetTimeLimitMs(host_.ElapsedMs() + 62 * 1000);
  EXPECT_THROW(ReadKey(), platform::FakeHostTimeout);
  EXPECT_EQ(door.exitInfo.Get(exitinfo::timeLimit), 59);
  EXPECT_TRUE(InactivityCounting());
  EXPECT_FALSE(ChargingSuspended());
}

TEST_F(ChatTest, StatusLineShowsTheChatWhileItRuns) {
  Start();
  door.exitInfo.Set(exitinfo::wantsChat, true);
  ShowStatusPage(11);
  EXPECT_EQ(Cols(25, 57, 68), "[WANTS CHAT]");
  ChatUntil(1500);
  EXPECT_EQ(Cols(25, 57, 68), "[CHAT]      ");
  EXPECT_EQ(AttrAt(57, 25), sysoptest::kChatAttr);
  EXPECT_FALSE(door.exitInfo.Get(exitinfo::wantsChat));  // the wish is served

  // Every page says so: F3 during a chat.
  host_.LocalKeysAt(host_.ElapsedMs() + 500, {0, 61});
  ChatUntil(host_.ElapsedMs() + 1500);
  EXPECT_EQ(StatusPage(), 3);
  EXPECT_EQ(Cols(24, 1, 8), "UpLoads:");
  EXPECT_EQ(Cols(25, 57, 62), "[CHAT]");

  ShowStatusPage(11);
  host_.LocalKeysAt(host_.ElapsedMs() + 1000, kAltCKey);
  RunChat();
  EXPECT_FALSE(ChatActive());
  EXPECT_EQ(Cols(25, 57, 68), "            ");
}

TEST_F(ChatTest, TheScreenCursorAndColourComeBackAfterwardsOnBothSides) {
  door.ansi = true;
  Start();
  for (int row = 1; row <= 23; ++row) {
    DoorGotoXY(1, static_cast<uint8_t>(row));
    SetForeground(static_cast<uint8_t>(row % 15 + 1));
    Write(std::string_view("door text on row "));
    WriteNum(row);
  }
  SetForeground(4);
  DoorGotoXY(17, 9);
  const auto before = host_.Console().Screen().Cells();
  const uint8_t attr = comm::LocalAttr();

  host_.LocalKeysAt(host_.ElapsedMs() + 500, {'s', 'y', 's', 13});
  host_.CallerBytesAt(host_.ElapsedMs() + 800, "caller\r");
  host_.LocalKeysAt(host_.ElapsedMs() + 1000, {kEsc});
  RunChat();
  EXPECT_TRUE(host_.Console().Screen().Cells() == before) << ScreenText();
  EXPECT_EQ(host_.Console().Screen().CursorCol(), 17);
  EXPECT_EQ(host_.Console().Screen().CursorRow(), 9);
  EXPECT_EQ(comm::LocalAttr(), attr);

  // The caller's terminal (judged by libvterm) shows the door's rows again,
  // with their colours, the cursor where it was, and the door's colour.
  vtjudge::TerminalScreen caller;
  caller.Feed(host_.Sent());
  for (int row = 1; row <= 23; ++row) {
    for (int col = 1; col <= 80; ++col) {
      const platform::Cell local = host_.Console().Screen().At(col, row);
      ASSERT_EQ(caller.Char(col, row), local.ch) << col << "," << row;
      if (local.ch == ' ') continue;  // a blank's foreground does not show
      ASSERT_EQ(caller.Attr(col, row), local.attr) << col << "," << row;
    }
  }
  EXPECT_EQ(caller.CursorCol(), 17);
  EXPECT_EQ(caller.CursorRow(), 9);
  EXPECT_EQ(comm::CallerAttr(), attr);
}

TEST_F(ChatTest, OnlyTheLocalSideEndsItAndHotKeysRestMeanwhile) {
  Start();
  host_.CallerBytesAt(500, "\x1b");  // the caller's ESC is a key like any other
  host_.LocalKeysAt(1500, {0, kAltH});
  ChatUntil(3000);
  EXPECT_EQ(host_.DtrLowered(), 0);
  EXPECT_TRUE(comm::HotKeysEnabled());  // back once the chat is gone

  host_.LocalKeysAt(host_.ElapsedMs() + 500, {kEsc});
  RunChat();
  EXPECT_FALSE(ChatActive());
}

TEST_F(ChatTest, AltCStartsAChatUnlessTheDoorTookTheKeyAway) {
  Start();
  host_.LocalKeysAt(host_.ElapsedMs() + 2000, kAltCKey);  // ends the chat the first Alt-C starts
  host_.LocalExtendedKey(kAltC);
  KeyAvailable();
  EXPECT_NE(host_.Sent().find("Sysop chat mode ended"), std::string::npos);
  EXPECT_FALSE(KeyAvailable());

  SetChatKey(false);
  host_.LocalExtendedKey(kAltC);
  EXPECT_EQ(ReadKey(), 0);
  EXPECT_EQ(ReadKey(), kAltC);
  InstallSysopHotKeys();  // start-up again: the door's choice stays
  EXPECT_FALSE(HotKey(kAltC));
}

TEST_F(ChatTest, TheDoorCanEndAChatItStarted) {
  Start();
  static int polls;
  polls = 0;
  // The door's watchdogs, and the door's own code that ends the chat at
  // the 50th poll: a run that may act on any poll.
  struct EndingWatchdogs : DoorWatchdogs {
    void Run() override {
      DoorWatchdogs::Run();
      if (++polls == 50) EndChat();
    }
    bool ActsOnlyByClock() const override { return false; }
  };
  static EndingWatchdogs watchdogs;
  Upward().watchdogs = &watchdogs;
  RunChat();
  EXPECT_GE(polls, 50);
  EXPECT_FALSE(ChatActive());
  EXPECT_NE(host_.Sent().find("Sysop chat mode ended"), std::string::npos);
}

}  // namespace
