// Finding a board's drop file and making a call of it: the file the command
// line names (or the first drop file in the directory it names), or with no
// argument the BBSDEV.DRP that BBSDEV_DRP names, or else the first drop
// file in the start directory (in the order of drop_file_formats.h). The
// file is read, never written; the line it names is checked before use.
#pragma once

#include "door/drop_file_call.h"
#include "platform/caller_terminal.h"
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

// The port the caller's line is, from the start on: a DOOR32.SYS or
// BBSDEV.DRP line goes over the descriptor the board left open (a BBSDEV.DRP
// stdio line over standard input and output), unless DOOR_COM<n> names a
// line of its own; the code page BBSDEV.DRP names is the line's. DOOR_COM<n> with options only ("telnet,auto") gives that
// descriptor its options (raw bytes unless telnet is among them); without
// DOOR_COM<n> a telnet call's socket speaks telnet.
void MapDropFileLine(const DropFileCall& call);

// What the file says of the caller's terminal, over what the line found
// out: its window, and UTF-8 or CP437 when the file names the code page.
void TakeDropFileTerminal(const DropFileCall& call, platform::CallerTerminal* terminal);

// The window and code page the file names, for the sysop ("132x50", "50
// rows", "UTF-8"); "" for what it does not say.
PString DropFileWindowText(const DropFileCall& call);
PString DropFileCodingText(const DropFileCall& call);

}  // namespace qova::rt
