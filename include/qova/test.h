// qova::test: running a door in a test, in-process, on the kit's test
// host. The test host gives the door a whole BBS (its configuration, the
// caller's drop files, the activity log) in a fresh directory, a virtual
// clock that moves only when the door waits, the caller's typing and the
// sysop's keys at chosen moments, and records what the caller received
// and what the local screen shows. A door that waits ten minutes for a key
// takes milliseconds; a door that would wait for ever fails the run.
//
// Link qova::test (CMake) in the test program, beside the door's own code
// (its door function, not its main). Example:
//   qova::test::TestBbs bbs;
//   bbs.CallerTypesAt(1000, "Hello wall\r");
//   EXPECT_EQ(bbs.Run(MyDoor), 0);
//   EXPECT_NE(bbs.CallerReceived().find("Hello wall"), std::string::npos);
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "qova/door.h"

namespace qova::test {

// One character cell of the caller's screen as the caller's terminal shows
// it: the character in code page 437 ('?' for one CP437 does not have, a
// space for a cell nothing was written to) and its colours (the PC colours
// of door.h; bold shows as the bright foreground, reverse video swapped).
struct ScreenCell {
  unsigned char character = ' ';
  int foreground = 7;   // 0 to 15
  int background = 0;   // 0 to 7
  bool blink = false;
  bool operator==(const ScreenCell&) const = default;
};

// The caller's screen at one moment: what a terminal emulator (libvterm)
// shows after the bytes the caller had received by then, read the way the
// caller's terminal reads them (ANSI, AVATAR or plain text; CP437 or, for a
// UTF-8 caller, UTF-8), on a window of the caller's size (80 x 25 when the
// call does not say). A value: it stays as it was taken.
class CallerScreen {
 public:
  int Columns() const { return columns_; }
  int Rows() const { return rows_; }
  // The virtual time (ms from the start of the run) the screen shows.
  std::uint64_t AtMs() const { return atMs_; }
  // The cell at (column, row), from (1, 1); outside the screen a blank.
  ScreenCell Cell(int column, int row) const;
  // Row row as Columns() characters of CP437, trailing spaces kept.
  std::string Row(int row) const;
  // Every row, trailing spaces cut, each ended by "\n".
  std::string Text() const;
  // The first (column, row) where text stands on one row, or (0, 0).
  struct Place {
    int column = 0, row = 0;
    bool operator==(const Place&) const = default;
  };
  Place Find(std::string_view text) const;
  bool Shows(std::string_view text) const { return Find(text).row != 0; }
  // Where the terminal's cursor stands, from (1, 1).
  int CursorColumn() const { return cursorColumn_; }
  int CursorRow() const { return cursorRow_; }

 private:
  friend class TestBbs;
  int columns_ = 80, rows_ = 25;
  std::uint64_t atMs_ = 0;
  int cursorColumn_ = 1, cursorRow_ = 1;
  std::vector<ScreenCell> cells_;  // rows_ rows of columns_ cells, top row first
};

// The call the test BBS hands the door.
struct CallSetup {
  std::string callerName = "Test Caller";
  int minutes = 60;        // the caller's time left, 1 to 65535
  int security = 100;
  Emulation emulation = Emulation::Ansi;
  bool local = false;      // true: a local call, the sysop at the keyboard, no caller's line
  int nodes = 1;           // how many nodes the BBS has, 1 to 9
  int node = 1;            // the caller's node
  // The caller's terminal as the door finds it out at start-up, as on a
  // line with the `auto` option; empty type and 0 sizes: nothing found out.
  std::string terminalType{};
  int columns = 0, rows = 0;
  // A UTF-8 terminal: as on the real line, what the caller receives
  // (CallerReceived) is the UTF-8 of the door's CP437, and what the caller
  // types (CallerTypesAt) is UTF-8, which the door reads as CP437 ("?" for
  // a character CP437 does not have).
  bool utf8 = false;
};

// One BBS, one call, one door run on the test host.
class TestBbs {
 public:
  // Makes the BBS in a fresh directory and puts the test host in place of
  // the real one for this thread's door. One TestBbs at a time.
  explicit TestBbs(const CallSetup& call = {});
  // Removes the directory and the test host.
  ~TestBbs();
  TestBbs(const TestBbs&) = delete;
  TestBbs& operator=(const TestBbs&) = delete;

  // The caller's terminal sends bytes when the virtual clock reaches ms
  // (from the start of the run): text, Enter as "\r", a cursor key as its
  // ANSI sequence ("\x1b[A" is Up).
  void CallerTypesAt(std::uint64_t ms, std::string_view bytes);
  // The caller presses an extended key at ms, as an xterm sends it: the
  // cursor keys, Home and End as ESC [ A, B, C, D, H and F; Insert, Delete,
  // PgUp and PgDn as ESC [ 2~, 3~, 5~ and 6~; Ctrl-Left and Ctrl-Right as
  // ESC [ 1;5D and 1;5C; Shift-Tab as ESC [ Z; F1-F4 as ESC O P..S and
  // F5-F12 as ESC [ 15~..24~. An Alt key throws std::invalid_argument: only
  // the sysop's keyboard has them.
  void CallerPressesAt(std::uint64_t ms, ExtendedKey key);
  // The sysop types text, or presses an extended key, at ms.
  void SysopTypesAt(std::uint64_t ms, std::string_view text);
  void SysopPressesAt(std::uint64_t ms, ExtendedKey key);
  // The caller's line drops at ms.
  void HangUpAt(std::uint64_t ms);
  // The longest a run may take on the virtual clock (default three hours).
  void SetTimeLimitMs(std::uint64_t ms);

  // Runs door as RunDoor would and returns its exit code (an exception the
  // door lets out is its fatal error, kUncaughtExceptionExitCode). The door
  // runs on a thread of its own, which stands for its process: a door that
  // goes on after its call ended ends its program at its next kit call, as
  // on the real host, and that thread then never runs again (it sleeps
  // until the test program ends). Throws std::runtime_error when the
  // virtual clock passes the time limit.
  int Run(const std::function<void()>& door);

  // Every byte the caller's terminal received.
  const std::string& CallerReceived() const;
  // The caller's screen as it is now (after Run: as the door left it).
  CallerScreen Screen() const;
  // The caller's screen as it stood at virtual time ms.
  CallerScreen ScreenAt(std::uint64_t ms) const;
  // The history of the caller's screen: the screen each time the door
  // waited (for a key, a pause, the line) after sending something, in time
  // order, the last one the screen as it is now. A door that draws a menu
  // and waits for a key leaves one screen per drawing.
  std::vector<CallerScreen> Screens() const;
  // Row (1 to 25) of the local screen as text, 80 characters.
  std::string ScreenRow(int row) const;
  // Virtual time passed, in milliseconds.
  std::uint64_t ElapsedMs() const;
  // The door's directory (where its data files go), with its separator.
  std::string DoorDirectory() const;
  // The BBS's activity log as it is now.
  std::string ActivityLog() const;
  // The BBS's own directory (RA: CONFIG.RA, USERON.BBS, PAGESTAT.RA, the
  // nodes' message files), with its separator.
  std::string BbsDirectory() const;
  // How often the local console sounded (a page, a BEL written).
  int LocalBeeps() const;
  // Another caller on line at node (1 to the BBS's nodes, not the call's):
  // their record in USERON.BBS and, when doing is given, the node's
  // activity file (USERDOES.n), as that node's door keeps them.
  void OtherCallerOn(int node, std::string_view name, std::string_view doing = {});
  // The message file waiting for node's caller (NODEn.RA), "" when none.
  std::string NodeMessageFile(int node) const;
  // The programs the door ran (RunProgram), in order: each the program and
  // its arguments as the door's template gave them. The test host runs
  // none of them; each counts as failing to start.
  std::vector<std::vector<std::string>> ProgramsRun() const;

 private:
  // A screen of the caller's window size with these cells, as of ms.
  CallerScreen MakeScreen(std::vector<ScreenCell> cells, int cursorColumn, int cursorRow, std::uint64_t ms) const;
  struct Parts;
  std::unique_ptr<Parts> parts_;
};

}  // namespace qova::test
