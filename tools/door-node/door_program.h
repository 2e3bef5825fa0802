// The door door-node starts for each call.
#pragma once

#include <sys/types.h>

#include <string>

#include "door-node/options.h"
#include "ra-files/bbstree.h"

namespace doornode {

// "" when path is a program door-node can start, else why not.
std::string DoorProgramProblem(const std::string& path);

// Starts the door in the node's directory with the connection as its
// caller's line (descriptor 3, DOOR_COM1=fd:3,telnet), headless; the
// process number, or -1.
pid_t StartDoor(const Options& options, const bbstree::Tree& tree, int node, int sock);

}  // namespace doornode
