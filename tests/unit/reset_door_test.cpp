// ResetDoor returns every module of the console path to the state a program
// starts in: each keeps its own state, so a module whose reset is not called
// would carry a test's call into the next.
#include <gtest/gtest.h>

#include <string_view>

#include "comm/door_console.h"
#include "comm/fossil_port.h"
#include "comm/key_input.h"
#include "comm/local_render.h"
#include "comm/terminal.h"
#include "door/door_hooks.h"
#include "support/console_fixture.h"

namespace {

using consoletest::ConsoleTest;

TEST_F(ConsoleTest, ResetDoorLeavesNothingOfTheCallInTheConsolePath) {
  StartCaller(true, true);
  comm::SetLocalAttr(0x1E);
  comm::NoteCallerAttr(0x4F);
  Write(std::string_view("\x16\x09"));  // AVATAR insert mode on
  host_.TypeLocal("k");
  ASSERT_EQ(ReadKey(), 'k');
  comm::SetKeyBuffersForTest(PString("ab"), PString("c"));
  Write(std::string_view("\x16\x01"));  // an AVATAR colour command, its colour still to come
  // The cursor saved at column 5, row 3, and a sequence left open.
  Scr().SetCursorAbsolute(5, 3);
  for (uint8_t b : std::string_view("\x1b[s\x1b[5")) AnsiRender(b);
  comm::SetAbortKeysForTest(PString("q"));
  ASSERT_EQ(comm::SelectedPort(), 0);
  ASSERT_TRUE(comm::AvatarInsertOn());
  ASSERT_NE(comm::AvatarBytesCollected(), 0u);
  const comm::AnsiRendererState open = comm::AnsiRendererStateForTest();
  ASSERT_TRUE(open.inEscape);
  ASSERT_EQ(open.paramIndex, 1);
  ASSERT_EQ(open.savedColumn, 5);
  ASSERT_EQ(open.savedRow, 3);
  ASSERT_TRUE(comm::ConsoleInstalled());
  ASSERT_TRUE(comm::LastKeyWasLocal());
  ASSERT_TRUE(comm::HotKeysEnabled());

  ResetDoor();

  EXPECT_EQ(comm::SelectedPort(), comm::kNoPort);
  EXPECT_EQ(comm::LocalAttr(), 0x07);
  EXPECT_EQ(comm::CallerAttr(), 0x07);
  EXPECT_FALSE(comm::AvatarInsertOn());
  EXPECT_EQ(comm::AvatarBytesCollected(), 0u);
  const comm::AnsiRendererState ansi = comm::AnsiRendererStateForTest();
  EXPECT_FALSE(ansi.inEscape);
  EXPECT_EQ(ansi.paramIndex, 0);
  EXPECT_EQ(ansi.savedColumn, 1);
  EXPECT_EQ(ansi.savedRow, 1);
  EXPECT_FALSE(comm::ConsoleInstalled());
  EXPECT_TRUE(comm::AbortKeys().empty());
  EXPECT_FALSE(comm::KeysBuffered());
  EXPECT_FALSE(comm::LastKeyWasLocal());
  EXPECT_FALSE(comm::HotKeysEnabled());
}

}  // namespace
