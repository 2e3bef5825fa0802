// The door door-node starts for each call.
#pragma once

#include <sys/types.h>

#include <string>

#include "door-node/options.h"
#include "ra-files/bbstree.h"

using namespace qova::rt;

namespace doornode {

// The door program path names, as an absolute path without symbolic links
// (its QOVA.LOG is the one beside the real program), when it is a program
// door-node can start; else a std::runtime_error naming the path and why.
std::string CheckedDoorProgram(const std::string& path);

// Where the doors offer the sysop's seat (DOOR_SEAT_DIR): "seats" in the
// tree, made (mode 0700) when missing.
std::string SeatDir(const bbstree::Tree& tree);
bool MakeSeatDir(const bbstree::Tree& tree, std::string* problem);

// Starts the door in the node's directory with the connection as its
// caller's line (descriptor 3), headless, with its seat in SeatDir: as
// DOOR_COM1=fd:3,telnet for the Remote Access files and DOOR.SYS, named by
// DOOR32.SYS for door32 with DOOR_COM1=telnet giving it options only (the
// drop file's path the door's argument for both);
// the process number, or -1.
// door is the program (the caller's listener's, see DoorFor).
pid_t StartDoor(const Options& options, const bbstree::Tree& tree, int node, int sock, const std::string& door);

}  // namespace doornode
