// The caller's record, read-only, and the door's own directory.
#include "core/call_facts.h"
#include "kit/door_end.h"
#include "kit/kit_text.h"
#include "qova/door.h"

namespace qova {

// The public face, written over the runtime's own names.
using namespace rt;

// Gives a snapshot: minutes or colours that change later do not show in a Caller taken earlier, so
// ask again for current values.
Caller CurrentCaller() {
  kit::CallGoesOn();
  const ExitInfoImage& info = door.exitInfo;
  Caller caller;
  caller.name = kit::FromText(info.Get(exitinfo::userName));
  caller.handle = kit::FromText(info.Get(exitinfo::handle));
  caller.location = kit::FromText(info.Get(exitinfo::location));
  caller.security = info.Get(exitinfo::security);
  caller.minutesLeft = info.Get(exitinfo::timeLimit);
  caller.baud = info.Get(exitinfo::baud);
  caller.node = door.nodeNumber;
  // Avatar wins when both flags are set.
  caller.emulation = door.avatar ? Emulation::Avatar : door.ansi ? Emulation::Ansi : Emulation::Plain;
  const platform::CallerTerminal& terminal = door.callerTerminal;
  caller.terminalType = terminal.type;
  // WidgetArea takes a column or row count of 0 as untold and keeps its own limits.
  caller.columns = terminal.columns;
  caller.rows = terminal.rows;
  caller.utf8 = terminal.utf8;
  return caller;
}

// The directory ends in its separator, so a file name can be appended directly, as
// DoorConfig::Apply does.
std::string DoorDirectory() {
  kit::CallGoesOn();
  return kit::FromText(door.doorDir);
}

}  // namespace qova
