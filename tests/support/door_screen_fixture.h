// The console fixture with the door's screen in a chosen shape, for the
// tests of the screen operations and the rumour door: the status line on or
// off, and a caller on COM1 with a chosen terminal.
#pragma once

#include <string>

#include "comm/terminal.h"
#include "support/console_fixture.h"

using namespace qova::rt;

namespace screentest {

class DoorScreenTest : public consoletest::ConsoleTest {
 protected:
  DoorScreenTest() { NoStatusLine(); }

  // The status line off: the door's window is the whole screen.
  void NoStatusLine() {
    door.exitInfo.Set(exitinfo::statusLine, 10);
    host_.Console().Screen().SetWindow(1, 1, 80, 25);
  }
  // The status line on: rows 24 and 25 are the sysop's, the window is rows 1-23.
  void WithStatusLine() {
    door.exitInfo.Set(exitinfo::statusLine, 1);
    host_.Console().Screen().SetWindow(1, 1, 80, 23);
  }
  // The door started with a remote caller on COM1 using the given terminal,
  // both screens in grey on black.
  void StartCaller(Emulation emulation) {
    ConsoleTest::StartCaller(emulation == Emulation::kAnsi, emulation == Emulation::kAvatar);
    comm::SetLocalAttr(7);
    comm::NoteCallerAttr(7);
  }
  void PlaceCursor(int col, int row) { host_.Console().Screen().SetCursorAbsolute(col, row); }
};

// Readable bytes for failure messages: ESC as "\e".
inline std::string Esc(const std::string& s) {
  std::string out;
  for (char c : s) out += c == 27 ? std::string("\\e") : std::string(1, c);
  return out;
}

}  // namespace screentest
