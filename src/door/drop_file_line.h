// The caller's line of a drop-file call: what DOOR_COM<n> says beside the
// file, the port mapped to the descriptor (or the standard streams) the
// file names with the code page it names, and the caller's terminal as the
// file describes it.
#pragma once

#include <cstdint>
#include <string>

#include "door/drop_file_call.h"
#include "platform/terminal_facts.h"
#include "util/pstring.h"

namespace qova::rt {

// What DOOR_COM<n> says of a drop file's line: nothing (unset or empty),
// options only ("telnet,auto": for the descriptor the drop file names), or
// a whole mapping that names its own transport (fd:N, stdio, a device path,
// tcp:HOST:PORT) and wins over the drop file.
struct EnvironmentMapping {
  enum class Kind { kNone, kOptionsOnly, kWhole } kind = Kind::kNone;
  std::string value;
};
EnvironmentMapping PortMappingOf(uint8_t comPort);
bool PortMappedByEnvironment(uint8_t comPort);

// True when the file names the descriptor of the caller's line (DOOR32.SYS,
// a BBSDEV.DRP socket or serial line); the other files name a COM port.
bool NamesDescriptor(const DropFileCall& call);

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
