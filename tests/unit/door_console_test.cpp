// The door's text API and the console device: local writes before the
// console is installed, the 128-byte pieces, centring, abort keys and the
// line reader.
#include <gtest/gtest.h>

#include <string>

#include "comm/door_console.h"
#include "comm/key_input.h"
#include "support/console_fixture.h"
#include "door/door_state.h"

namespace {

using consoletest::ConsoleTest;

// ---- Before the console is installed: the local console -------------------

TEST_F(ConsoleTest, WritesBeforeInstallationGoToTheLocalScreenAndItsEcho) {
  door.term.localAttr = 0x1E;
  Write(std::string_view("ab"));
  WriteChar('c');
  WriteNum(-42);
  WriteLn(PString("!"));
  Write(PString("next"));
  EXPECT_EQ(RowTrimmed(1), "abc-42!");
  EXPECT_EQ(RowTrimmed(2), "next");
  EXPECT_EQ(Scr().At(1, 1).attr, 0x1E);
  EXPECT_EQ(host_.Echoed(), "abc-42!\r\nnext");
  EXPECT_TRUE(host_.Sent().empty());
}

TEST_F(ConsoleTest, LocalLineEditorBeforeInstallation) {
  // BS removes, an extended key and control keys add nothing, CR ends.
  host_.LocalKeysAt(0, {'a', 'x', 8, 0, 72, 1, '`', 'b', 13});
  PString line = ReadLn(10);
  EXPECT_EQ(line, PString("a`b"));
  EXPECT_EQ(RowTrimmed(1), "a`b");
  EXPECT_EQ(Scr().CursorRow(), 2);
  host_.LocalKeysAt(0, {'1', '2', '3', '4', 13});
  EXPECT_EQ(ReadLn(2), PString("12"));
}

// ---- Installed: the console path ------------------------------------------

TEST_F(ConsoleTest, InstalledWritesReachTheLocalScreenThroughTheRenderer) {
  StartLocal();
  Write(std::string_view("\x1b[1;31mred\x1b[0m plain"));
  WriteLn(std::string_view(" end"));
  WriteNum(7);
  EXPECT_EQ(RowTrimmed(1), "red plain end");
  EXPECT_EQ(RowTrimmed(2), "7");
  EXPECT_EQ(Scr().At(1, 1).attr, 0x0C);
  EXPECT_EQ(Scr().At(5, 1).attr, 0x07);
  EXPECT_EQ(door.console.outPos, 0);
  EXPECT_TRUE(host_.Echoed().empty());
}

TEST_F(ConsoleTest, RestoringTheLocalConsoleWritesLocallyAgain) {
  StartLocal();
  RestoreLocalConsole();
  door.term.localAttr = 0x1F;
  Write(std::string_view("\x1b[2Jx"));
  // The local console's writer shows the escape as its glyph, no renderer.
  EXPECT_EQ(Scr().At(1, 1).ch, 0x1B);
  EXPECT_EQ(host_.Echoed(), "\x1b[2Jx");
}

}  // namespace
