// The screen operations: the bytes each terminal gets, and the local screen.
#include "comm/terminal.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "comm/local_render.h"
#include "support/door_screen_fixture.h"
#include "sysop/hot_keys.h"

using namespace qova::rt;

namespace {

using screentest::DoorScreenTest;
using screentest::Esc;

// Adds nothing to the shared fixture; the type of its own gives these tests their own group name.
class Terminal : public DoorScreenTest {};

// Takes ints so that command codes, characters and screen positions can stand in one list. Each
// becomes one byte, and a zero would be kept as well, which a string made from a literal would end
// at.
std::string Av(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s += static_cast<char>(b);
  return s;
}

TEST_F(Terminal, SyncAttrSendsOnlyWhatChanged) {
  // Bits 0 to 3 of an attribute are the foreground (8 is bright), 4 to 6 the background, and 0x80
  // is blink. Bright and blink are switched off here by a reset, after which colours that are
  // still wanted must be sent again: 0x1F to 0x17 needs 44 after the 0. PC colours are numbered
  // differently from ANSI ones, so red is 4 here and 31 there.
  const struct { uint8_t from, to; Emulation emu; std::string want; } cases[] = {
      {0x07, 0x0E, Emulation::kAnsi, "\e[1;33m"},
      {0x0F, 0x07, Emulation::kAnsi, "\e[0m"},
      {0x1F, 0x17, Emulation::kAnsi, "\e[0;44m"},
      {0x07, 0x87, Emulation::kAnsi, "\e[5m"},
      {0x07, 0x8E, Emulation::kAnsi, "\e[1;5;33m"},
      {0x07, 0x01, Emulation::kAnsi, "\e[34m"},
      {0x07, 0x70, Emulation::kAnsi, "\e[30;47m"},
      {0x8F, 0x0C, Emulation::kAnsi, "\e[0;1;31m"},  // blink off: reset, bright again
      {0x4E, 0x0E, Emulation::kAnsi, "\e[40m"},     // only the background
      {0x07, 0x07, Emulation::kAnsi, ""},
      {0x07, 0x0E, Emulation::kAvatar, Av({0x16, 0x01, 0x0E})},
      {0x0E, 0x8E, Emulation::kAvatar, Av({0x16, 0x02})},  // blink on alone
      {0x07, 0x8E, Emulation::kAvatar, Av({0x16, 0x01, 0x0E, 0x16, 0x02})},
      {0x8E, 0x0E, Emulation::kAvatar, Av({0x16, 0x01, 0x0E})},
      {0x07, 0x0E, Emulation::kPlain, ""},
  };
  for (const auto& c : cases) {
    StartCaller(c.emu);
    // Sets the two sides apart without sending anything: the caller is taken to have one colour
    // while the local screen has the other. SyncAttr then has to send the difference.
    comm::NoteCallerAttr(c.from);
    comm::SetLocalAttr(c.to);
    comm::SetAvatarInsertForTest(true);
    host_.ClearSent();
    SyncAttr();
    EXPECT_EQ(Esc(host_.Sent()), Esc(c.want)) << std::hex << int(c.from) << "->" << int(c.to);
    // A plain terminal cannot follow, so its noted colour stays what it was. For the others it
    // must match the local one, or the next difference would be worked out from a wrong start.
    const uint8_t expectRemote = c.emu == Emulation::kPlain ? c.from : c.to;
    EXPECT_EQ(comm::CallerAttr(), expectRemote);
    // An AVATAR colour command also ends insert mode, so the flag has to be cleared along with it.
    if (c.emu == Emulation::kAvatar && c.from != c.to) {
      EXPECT_FALSE(comm::AvatarInsertOn());
    }
  }
}

TEST_F(Terminal, ColourSettersChangeTheLocalAttributeAndFollowOnTheCaller) {
  StartCaller(Emulation::kAnsi);
  SetForeground(14);
  EXPECT_EQ(comm::LocalAttr(), 0x0E);
  EXPECT_EQ(Esc(host_.Sent()), Esc("\e[1;33m"));
  host_.ClearSent();
  SetForeground(14);  // the same colour again: nothing to send
  EXPECT_EQ(host_.Sent(), "");

  // 12 and 7 give 4, so the background becomes red and the bright bit is not carried over into
  // blink. The foreground 0x0E is kept, which makes 0x4E.
  SetBackground(4 + 8);  // only the low three bits count
  EXPECT_EQ(comm::LocalAttr(), 0x4E);
  LowIntensity();
  EXPECT_EQ(comm::LocalAttr(), 0x46);
  HighIntensity();
  EXPECT_EQ(comm::LocalAttr(), 0x4E);
  // 30 is 16 + 14: the low four bits give 0x0E and the rest turns blink on. With the red
  // background still set this is 0x80 + 0x40 + 0x0E = 0xCE.
  SetForeground(30);  // above 15: low four bits with blink
  EXPECT_EQ(comm::LocalAttr(), 0xCE);
  EXPECT_EQ(comm::CallerAttr(), 0xCE);

  StartCaller(Emulation::kAvatar);
  host_.ClearSent();
  SetForeground(30);
  EXPECT_EQ(comm::LocalAttr(), 0x8E);
  EXPECT_EQ(host_.Sent(), Av({0x16, 0x01, 0x0E, 0x16, 0x02}));
}

TEST_F(Terminal, ColoursBeforeStartOrForAPlainCallerStayLocal) {
  SetForeground(12);
  SetBackground(1);
  EXPECT_EQ(comm::LocalAttr(), 0x1C);
  EXPECT_EQ(comm::CallerAttr(), 0x07);
  // Starting the call puts the local colours back to light grey on black, so the blue background
  // is gone and foreground 10 gives 0x0A.
  StartCaller(Emulation::kPlain);
  SetForeground(10);
  EXPECT_EQ(comm::LocalAttr(), 0x0A);
  EXPECT_EQ(comm::CallerAttr(), 0x07);
  EXPECT_EQ(host_.Sent(), "");
}

TEST_F(Terminal, AnsiGotoPicksTheShortestForm) {
  // A parameter left out counts as 1, which makes "\e[H" the corner, "\e[10H" the start of row 10
  // and "\e[;20H" a place on row 1. A relative move wins when it is shorter: from column 70 to 2,
  // "\e[68D" has five bytes and "\e[3;2H" six.
  const struct { int fromX, fromY, x, y; std::string want; } cases[] = {
      {10, 5, 10, 6, "\e[1B"},  {10, 5, 1, 1, "\e[H"},    {30, 5, 1, 10, "\e[10H"},
      {1, 5, 1, 10, "\e[5B"},   {70, 3, 2, 3, "\e[68D"},  {10, 5, 10, 2, "\e[3A"},
      {10, 5, 15, 5, "\e[5C"},  {10, 5, 20, 1, "\e[;20H"}, {10, 5, 20, 12, "\e[12;20H"},
      {1, 12, 1, 2, "\e[2H"},   // "\e[10A" is as long as "\e[2H": the earlier form wins
      {12, 10, 1, 10, "\e[10H"},  // "\e[11D" as short: the earlier form wins
      {10, 10, 10, 10, ""},
  };
  StartCaller(Emulation::kAnsi);
  for (const auto& c : cases) {
    PlaceCursor(c.fromX, c.fromY);
    // Emptied after the cursor is placed, so that the bytes compared are those of DoorGotoXY
    // alone.
    host_.ClearSent();
    DoorGotoXY(c.x, c.y);
    EXPECT_EQ(Esc(host_.Sent()), Esc(c.want)) << c.fromX << "," << c.fromY << " -> " << c.x << "," << c.y;
    EXPECT_EQ(host_.Console().Screen().CursorCol(), c.x);
    EXPECT_EQ(host_.Console().Screen().CursorRow(), c.y);
  }
}

TEST_F(Terminal, AvatarGotoUsesOneStepMoves) {
  // One step in one direction has a two-byte command of its own. The other moves here use the
  // four-byte one, which takes the row before the column: 12, 7 is sent as 7, 12.
  const struct { int fromX, fromY, x, y; std::string want; } cases[] = {
      {10, 5, 10, 6, Av({0x16, 0x04})}, {10, 5, 10, 4, Av({0x16, 0x03})},
      {10, 5, 11, 5, Av({0x16, 0x06})}, {10, 5, 9, 5, Av({0x16, 0x05})},
      {10, 5, 12, 7, Av({0x16, 0x08, 7, 12})}, {10, 5, 10, 10, Av({0x16, 0x08, 10, 10})},
  };
  StartCaller(Emulation::kAvatar);
  for (const auto& c : cases) {
    PlaceCursor(c.fromX, c.fromY);
    comm::SetAvatarInsertForTest(true);
    host_.ClearSent();
    DoorGotoXY(c.x, c.y);
    EXPECT_EQ(Esc(host_.Sent()), Esc(c.want)) << c.x << "," << c.y;
    EXPECT_EQ(host_.Console().Screen().CursorCol(), c.x);
    EXPECT_EQ(host_.Console().Screen().CursorRow(), c.y);
    EXPECT_FALSE(comm::AvatarInsertOn());
  }
}

TEST_F(Terminal, GotoClampsToTheScreenAndTheStatusLine) {
  StartCaller(Emulation::kAnsi);
  WithStatusLine();
  PlaceCursor(1, 1);
  // The target is limited before the bytes are chosen: column 81 becomes 80 and row 30 becomes 23,
  // the last row above the status line. The caller's cursor thus never goes where the local one
  // cannot.
  DoorGotoXY(81, 30);
  EXPECT_EQ(Esc(host_.Sent()), Esc("\e[23;80H"));
  EXPECT_EQ(host_.Console().Screen().CursorCol(), 80);
  EXPECT_EQ(host_.Console().Screen().CursorRow(), 23);
  host_.ClearSent();
  DoorGotoXY(80, 24);  // clamped to where the cursor already is
  EXPECT_EQ(host_.Sent(), "");

  NoStatusLine();
  PlaceCursor(1, 1);
  DoorGotoXY(200, 200);
  EXPECT_EQ(host_.Console().Screen().CursorCol(), 80);
  EXPECT_EQ(host_.Console().Screen().CursorRow(), 25);
  EXPECT_EQ(TextWindowRows(), 25);
  WithStatusLine();
  EXPECT_EQ(TextWindowRows(), 23);
}

TEST_F(Terminal, GotoBeforeStartMovesOnlyTheLocalCursor) {
  // The terminal type alone is not enough for sending; the call must have been started too.
  door.ansi = true;
  DoorGotoXY(15, 18);
  EXPECT_EQ(host_.Console().Screen().CursorCol(), 15);
  EXPECT_EQ(host_.Console().Screen().CursorRow(), 18);
  EXPECT_EQ(host_.Sent(), "");
}

TEST_F(Terminal, PlainGotoWritesLineEndsSpacesAndBackspaces) {
  StartCaller(Emulation::kPlain);
  // Each line end goes down one row and back to column 1, and spaces then fill up to the column.
  // From 3, 5 to 6, 6 that is one line end and five spaces. There is no way up, so the place
  // reached has its own two members beside the one asked for.
  const struct { int fromX, fromY, x, y; std::string want; int endX, endY; } cases[] = {
      {1, 5, 1, 10, "\r\n\r\n\r\n\r\n\r\n", 1, 10},
      {20, 5, 5, 5, std::string(15, '\b'), 5, 5},
      {3, 5, 6, 6, "\r\n     ", 6, 6},
      {10, 8, 12, 3, "  ", 12, 8},  // rows above cannot be reached
  };
  for (const auto& c : cases) {
    PlaceCursor(c.fromX, c.fromY);
    host_.ClearSent();
    DoorGotoXY(c.x, c.y);
    EXPECT_EQ(host_.Sent(), c.want) << c.x << "," << c.y;
    EXPECT_EQ(host_.Console().Screen().CursorCol(), c.endX);
    EXPECT_EQ(host_.Console().Screen().CursorRow(), c.endY);
  }
}

TEST_F(Terminal, ClrEolPerTerminal) {
  // The plain terminal is sent spaces for columns 75 to 79 and stops short of column 80. The
  // cursor stays there, while the local row is cleared to its end.
  const struct { Emulation emu; std::string want; } cases[] = {
      {Emulation::kAnsi, "\e[K"}, {Emulation::kAvatar, Av({0x16, 0x07})}, {Emulation::kPlain, "     "},
  };
  for (const auto& c : cases) {
    StartCaller(c.emu);
    for (int col = 1; col <= 80; ++col) host_.Console().Screen().Put(col, 4, {'x', 0x07});
    PlaceCursor(75, 4);
    // The cleared cells take this local colour, yet the bytes expected hold no colour command:
    // clearing to the end of the line does not bring the caller's colour into step.
    comm::SetLocalAttr(0x1F);
    host_.ClearSent();
    DoorClrEol();
    EXPECT_EQ(Esc(host_.Sent()), Esc(c.want));
    EXPECT_EQ(host_.Console().Screen().At(74, 4).ch, 'x');
    for (int col = 75; col <= 80; ++col) EXPECT_EQ(host_.Console().Screen().At(col, 4).ch, ' ') << col;
    EXPECT_EQ(host_.Console().Screen().At(75, 4).attr, 0x1F);
    EXPECT_EQ(host_.Console().Screen().CursorCol(), c.emu == Emulation::kPlain ? 80 : 75);
  }
}

TEST_F(Terminal, ClrScrResetsTheColoursAndClearsBothScreens) {
  // A colon is sent and rubbed out before the colour and the clear. A plain caller gets the same
  // bytes as an AVATAR one, and colour 3 is noted for it as well, although SyncAttr would send it
  // nothing.
  const struct { Emulation emu; std::string want; } cases[] = {
      {Emulation::kAnsi, ":\b \b\e[0;36m\e[2J\e[H"},
      {Emulation::kAvatar, ":\b \b" + Av({0x16, 0x01, 0x03, 0x0C})},
      {Emulation::kPlain, ":\b \b" + Av({0x16, 0x01, 0x03, 0x0C})},
  };
  for (const auto& c : cases) {
    StartCaller(c.emu);
    host_.Console().Screen().Put(40, 12, {'z', 0x4F});
    PlaceCursor(40, 12);
    comm::SetLocalAttr(0x1E);
    comm::NoteCallerAttr(0x1E);
    host_.ClearSent();
    DoorClrScr();
    EXPECT_EQ(Esc(host_.Sent()), Esc(c.want));
    EXPECT_EQ(comm::LocalAttr(), 3);
    EXPECT_EQ(comm::CallerAttr(), 3);
    EXPECT_EQ(host_.Console().Screen().At(40, 12), (platform::Cell{' ', 3}));
    EXPECT_EQ(host_.Console().Screen().CursorCol(), 1);
    EXPECT_EQ(host_.Console().Screen().CursorRow(), 1);
  }
}

TEST_F(Terminal, ClrScrBeforeStartClearsTheLocalWindowOnly) {
  WithStatusLine();
  host_.Console().Screen().Put(5, 5, {'a', 7});
  // This cell is on a status row, outside the window, and has to survive the clear. Before the
  // call starts the colour is kept too, where a clear during the call sets it to 3.
  host_.Console().Screen().Put(5, 24, {'s', 0x70});
  comm::SetLocalAttr(0x12);
  DoorClrScr();
  EXPECT_EQ(host_.Console().Screen().At(5, 5), (platform::Cell{' ', 0x12}));
  EXPECT_EQ(host_.Console().Screen().At(5, 24).ch, 's');
  EXPECT_EQ(comm::LocalAttr(), 0x12);
}

TEST_F(Terminal, RepeatCharUsesTheAvatarRunFromThreeOn) {
  // A run is three bytes, the command, the character and the count, so two characters are cheaper
  // sent as they are. A count of 0 sends nothing.
  const struct { Emulation emu; uint8_t n; std::string want; } cases[] = {
      {Emulation::kAvatar, 2, "--"}, {Emulation::kAvatar, 3, Av({0x19, '-', 3})},
      {Emulation::kAnsi, 3, "---"},  {Emulation::kPlain, 0, ""},
  };
  for (const auto& c : cases) {
    StartCaller(c.emu);
    PlaceCursor(1, 3);
    host_.ClearSent();
    RepeatChar('-', c.n);
    EXPECT_EQ(Esc(host_.Sent()), Esc(c.want)) << int(c.n);
  }
}

}  // namespace

namespace {

class NodeMessages : public screentest::DoorScreenTest {
 protected:
  // Messages are looked for once the system counts as multi-node. The node number is part of the
  // file name, so 2 leads to NODE2.RA.
  NodeMessages() {
    StartCaller(Emulation::kAnsi);
    door.config.Set(config::multiNode, true);
    door.raPath = PString(root_.string() + "/");
    door.nodeNumber = 2;
  }
  // What an ANSI caller gets for one DoorClrScr. The colour is sent each time, even when it is
  // already the current one, so these bytes can mark every clear in the expected text.
  static std::string Clear() { return ":\b \b\e[0;36m\e[2J\e[H"; }
  // Binary mode keeps line ends and control bytes as written. The stream is closed on return, so
  // the file is complete before the screen is cleared.
  void WriteText(const std::filesystem::path& p, const std::string& text) {
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
  }
};

TEST_F(NodeMessages, ShownAfterTheClearThenDeletedAndTheScreenClearedAgain) {
  const auto file = root_ / "NODE2.RA";
  // A bare line feed goes out as a full line end, and the text stops at 0x1A. The literal is split
  // there because the "a" of "after" would otherwise be read as one more hex digit.
  WriteText(file, "Hello\x01 there\r\nsecond\n\x1a" "after the end");
  // Both keys come three seconds from now. The elapsed time checked below therefore shows that the
  // message really waited.
  host_.LocalKeysAt(host_.ElapsedMs() + 3000, {'x', '\r'});  // ^A waits for Enter only
  const uint64_t start = host_.ElapsedMs();
  DoorClrScr();
  EXPECT_EQ(Esc(host_.Sent()), Esc(Clear() + "Hello there\r\nsecond\r\n" + Clear()));
  EXPECT_GE(host_.ElapsedMs() - start, 3000u);
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_EQ(host_.RowText(1), std::string(80, ' '));
}

TEST_F(NodeMessages, TheNodeFilesPathComesFirst) {
  const auto file = root_ / "nodes" / "NODE2.RA";
  WriteText(file, "from the node path\r\n");
  WriteText(root_ / "NODE2.RA", "from the RA directory\r\n");
  // The path has no slash at its end and is still joined correctly. One message is shown and
  // deleted; the file in the RA directory stays untouched.
  door.config.Set(config::nodeFilesPath, PString(root_.string() + "/nodes"));
  DoorClrScr();
  EXPECT_EQ(Esc(host_.Sent()), Esc(Clear() + "from the node path\r\n" + Clear()));
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_TRUE(std::filesystem::exists(root_ / "NODE2.RA"));
}

// Every way a message can clear the screen while it is shown: the clear
// shows no messages (a message clearing the screen would otherwise show
// itself again, without end), the message is shown once and its file is gone.
TEST_F(NodeMessages, ClearScreenInsideAMessageDoesNotShowTheMessagesAgain) {
  const struct { const char* name; std::string message; std::string file; std::string want; } cases[] = {
      {"code S", "Before`S:after\r\n", "", Clear() + "Before" + Clear() + "after\r\n" + Clear()},
      {"code s", "Before`s:after\r\n", "", Clear() + "Before" + Clear() + "after\r\n" + Clear()},
      // A message shows no file (its text is another caller's): the file
      // code's text shows as it stands and no file's clear comes.
      {"file code showing a clear", "Before\x0b!CLS.QOV|after\r\n", "`S:",
       Clear() + "BeforeCLS.QOV|after\r\n" + Clear()},
      {"file code inside a file", "Before\x0b!OUTER.QOV|after\r\n", "\x0b!CLS.QOV|",
       Clear() + "BeforeOUTER.QOV|after\r\n" + Clear()},
      {"form feed", "Before\x0c" "after\r\n", "", ""},
      {"ANSI clear", "Before\e[2Jafter\r\n", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    host_.ClearSent();
    const auto file = root_ / "NODE2.RA";
    WriteText(file, c.message);
    WriteText(root_ / "CLS.QOV", "`S:");
    WriteText(root_ / "OUTER.QOV", c.file);
    host_.OtherProcessActs();
    DoorClrScr();
    const std::string sent = host_.Sent();
    // An empty want means the exact bytes are not compared. Those cases rest on the checks below,
    // which hold for each row of the table.
    if (!c.want.empty()) {
      EXPECT_EQ(Esc(sent), Esc(c.want));
    }
    // The first and the last place found are the same, so the text was sent once.
    EXPECT_EQ(sent.find("Before"), sent.rfind("Before")) << Esc(sent);
    EXPECT_NE(sent.find("after\r\n"), std::string::npos) << Esc(sent);
    EXPECT_TRUE(sent.ends_with(Clear())) << Esc(sent);
    EXPECT_FALSE(std::filesystem::exists(file));
  }
}

// The file is gone before its text is shown (a door that ends in the middle
// of a message cannot show it to the next caller), and a message that
// arrives while one is shown comes after it, not inside it. Another node
// writes the second while the first waits at a ^A (a sysop's hot key looks
// meanwhile).
std::filesystem::path g_messageFile;
// Global because a hot key's function takes no arguments and cannot reach the fixture. The test
// sets both again before use.
bool g_goneWhileShown = false;
void AnotherNodeWrites() {
  // Has to come before the write, since the file made on the next line would hide whether the
  // first one was already gone.
  g_goneWhileShown = !std::filesystem::exists(g_messageFile);
  std::ofstream(g_messageFile, std::ios::binary) << "second\r\n";
}

TEST_F(NodeMessages, GoneBeforeShownAndALaterMessageFollowsIt) {
  g_messageFile = root_ / "NODE2.RA";
  g_goneWhileShown = false;
  constexpr uint8_t kAltZ = 44;
  SetHotKey(kAltZ, AnotherNodeWrites);
  WriteText(g_messageFile, "first\x01`S:rest\r\n");
  // An extended key arrives as 0 followed by its scan code. It comes a second before Enter, so the
  // second message is written while the first still waits at its ^A.
  host_.LocalKeysAt(host_.ElapsedMs() + 1000, {0, kAltZ});
  host_.LocalKeysAt(host_.ElapsedMs() + 2000, {'\r'});
  DoorClrScr();
  EXPECT_TRUE(g_goneWhileShown);
  // By the time of the `S: clear the second file already exists, but it is not shown there. It
  // follows after "rest" and the clear that ends the first message, and then gets a clear of its
  // own.
  EXPECT_EQ(Esc(host_.Sent()), Esc(Clear() + "first" + Clear() + "rest\r\n" + Clear() + "second\r\n" + Clear()));
  EXPECT_FALSE(std::filesystem::exists(g_messageFile));
}

TEST_F(NodeMessages, NotShownOnASingleNodeBbs) {
  WriteText(root_ / "NODE2.RA", "not for us\r\n");
  // With a single node the file is neither shown nor deleted, and the second clear that follows a
  // message does not come either.
  door.config.Set(config::multiNode, false);
  DoorClrScr();
  EXPECT_EQ(Esc(host_.Sent()), Esc(Clear()));
  EXPECT_TRUE(std::filesystem::exists(root_ / "NODE2.RA"));
}

}  // namespace
