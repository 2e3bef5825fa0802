// The host: everything the door needs from the machine, as a few small
// interfaces, one per service, each in its own header with its contract:
//
//   file_system.h    files, locks, paths, the current directory
//   line_driver.h    the caller's line (the FOSSIL functions) and its hand-over
//   local_console.h  the local screen, the sysop's terminal, the local keyboard
//   host_clock.h     the tick clock, the date and time, the door's waits
//   host_process.h   the program itself, its environment and streams, children
//   sysop_seat.h     the sysop's seat for a headless door
//
// The door's code reaches the machine only through these; the Linux host
// (linux/) implements them with POSIX, ncurses and libtelnet, the fake host
// (fake/) with a virtual clock and scripted keys and caller bytes.
//
// Each operation says what it may do: whether it blocks and for how long,
// what it returns at an end of file, which DOS error number a failure gives.
// Operations that cannot fail in a way the door acts on are hints and
// return nothing.
#pragma once

#include "platform/file_system.h"
#include "platform/host_clock.h"
#include "platform/host_process.h"
#include "platform/line_driver.h"
#include "platform/local_console.h"
#include "platform/sysop_seat.h"

namespace qova::rt {

namespace platform {

// One machine's services together. The host owns each service object; the
// references stay valid and the same for as long as the host lives.
class Host {
 public:
  virtual ~Host() = default;

  virtual FileSystem& Files() = 0;
  virtual LineDriver& Line() = 0;
  virtual LocalConsole& Console() = 0;
  virtual HostClock& Clock() = 0;
  virtual HostProcess& Process() = 0;
  virtual SysopSeat& Seat() = 0;
};

// The host the door runs on: the Linux host in the program, a fake host in
// tests. InstallHost takes no ownership; each service's accessor (TheFiles,
// TheLine, TheConsole, TheClock, TheProcess, TheSeat) gives that service of
// the installed host, and ends the program when none is installed.
Host& TheHost();
void InstallHost(Host* host);

}  // namespace platform

}  // namespace qova::rt
