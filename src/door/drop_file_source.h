// Finding a board's drop file and making a call of it: the file the command
// line names (or the first drop file in the directory it names), or with no
// argument the BBSDEV.DRP that BBSDEV_DRP names, or else the first drop
// file in the start directory (in the order of drop_file_formats.h). The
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

// The file BBSDEV_DRP names; "" when it is unset or empty. A board that
// sets it has said where the call is: no Remote Access files are looked for.
PString NamedBbsDevFile();

// The names of the drop files the door looks for, for messages ("DOOR32.SYS, DOOR.SYS, ...").
PString DropFilesLookedFor();

}  // namespace qova::rt
