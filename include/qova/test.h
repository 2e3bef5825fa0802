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

#include "qova/door.h"

namespace qova::test {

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
  // Row (1 to 25) of the local screen as text, 80 characters.
  std::string ScreenRow(int row) const;
  // Virtual time passed, in milliseconds.
  std::uint64_t ElapsedMs() const;
  // The door's directory (where its data files go), with its separator.
  std::string DoorDirectory() const;
  // The BBS's activity log as it is now.
  std::string ActivityLog() const;

 private:
  struct Parts;
  std::unique_ptr<Parts> parts_;
};

}  // namespace qova::test
