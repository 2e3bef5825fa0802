// Finding a board's drop file and making a call of it: the file the command
// line names (or the DOOR32.SYS or DOOR.SYS in the directory it names), or
// with no argument DOOR32.SYS, then DOOR.SYS, in the start directory. The
// file is read, never written; the line it names is checked before use.
#pragma once

#include "door/drop_file_call.h"
#include "util/pstring.h"

namespace qova::rt {

enum class DropFileOutcome {
  kNotFound,    // no drop file where the door looked
  kCannotOpen,  // a file named by the command line that does not open
  kBad,         // a line that is not what its format says
  kReady,       // a call the door can take
};

struct DropFileFinding {
  DropFileOutcome outcome = DropFileOutcome::kNotFound;
  PString path;        // the drop file (or the argument, when nothing opens)
  DropFileCall call;   // kReady
  PString reason;      // otherwise: one line saying why
};

// argument: the command line's DROPFILE or DIRECTORY, "" when none.
DropFileFinding FindDropFileCall(const PString& argument);

// The port the caller's line is, from the start on: a DOOR32.SYS line goes
// over the descriptor the board left open, unless DOOR_COM<n> names a line
// of its own. DOOR_COM<n> with options only ("telnet,auto") gives that
// descriptor its options (raw bytes unless telnet is among them); without
// DOOR_COM<n> a telnet call's socket speaks telnet.
void MapDropFileLine(const DropFileCall& call);

}  // namespace qova::rt
