// Inputs the fuzz targets (fuzz/) found that once crashed the door, replayed
// through the same door code on the fake host.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "comm/door_console.h"
#include "core/call_facts.h"
#include "support/console_fixture.h"

using namespace qova::rt;

namespace {

using consoletest::ConsoleTest;

class FuzzRegressions : public ConsoleTest {};

// console_output: an AVATAR repeat-pattern command (^V ^Y len pattern count)
// whose pattern is the start of a repeat command. Each repetition of the
// pattern added to that command, so it completed inside the repetitions and
// repeated the same pattern again, without end, until the stack overflowed.
// A repeat command met while a pattern is being written is now dropped: the
// bytes after it are read afresh, here as nineteen ^Y ^C ^V (22 hearts each).
TEST_F(FuzzRegressions, PatternThatRebuildsItsOwnRepeatCommand) {
  StartCaller(false, true);
  Write(std::string_view("\x16\x19\x03\x16\x19\x03\x16", 7));
  std::string shown;
  for (int row = 1; row <= 6; ++row) shown += Row(row);
  EXPECT_EQ(shown.find_first_not_of('\x03'), 19u * 22u);
  EXPECT_EQ(Scr().CursorRow(), 6);
  EXPECT_EQ(Scr().CursorCol(), 19);
  std::string repeats;
  for (int i = 0; i < 19; ++i) repeats += "\x19\x03\x16";
  EXPECT_EQ(host_.Sent(), repeats);
}

}  // namespace
