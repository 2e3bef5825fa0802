// What door-node writes into its BBS tree: the tree itself at start (no
// caller on any node), a caller's drop files and USERON.BBS record when a
// call begins, and that record cleared when the call ends.
#pragma once

#include <string>

#include "door-node/caller_standing.h"
#include "door-node/options.h"
#include "ra-files/bbstree.h"

using namespace qova::rt;

namespace doornode {

// The tree options.tree names, checked (see ra-files/tree_guard.h) with
// every file door-node writes in it at a call, its seats directory and its
// lock, and nothing made or written. Throws bbstree::UnsafeTree.
bbstree::Tree CheckNodeTree(const Options& options);

// Makes the tree afresh below options.tree, every node free.
bbstree::Tree MakeNodeTree(const Options& options);

// The descriptor the connection has in the door.
inline constexpr int kDoorLineDescriptor = 3;

// The node's drop files for the caller (EXITINFO.BBS and DORINFO1.DEF, or
// DOOR32.SYS, or DOOR.SYS, as options.drop says), and the caller's record
// on the node's line of USERON.BBS.
// The caller's times on, minutes used today, last call date and minutes
// left come from standing.
void WriteCallerFiles(const Options& options, const bbstree::Tree& tree, int node, const std::string& name,
                      const CallerStanding& standing);

// The minutes used today that the door wrote back in the node's
// EXITINFO.BBS at the call's end; -1 when there is no such record (another
// drop file, or none written back).
int WrittenBackMinutes(const Options& options, const bbstree::Tree& tree, int node);

// The activity log the doors add to: the tree's for the Remote Access
// files; QOVA.LOG beside the door for DOOR32.SYS and DOOR.SYS calls, which
// have no CONFIG.RA to name one.
std::string ActivityLog(const Options& options, const bbstree::Tree& tree);

// The node's line of USERON.BBS free again, so a later caller of the same
// name is not taken for this node.
void ClearCaller(const bbstree::Tree& tree, int node);

}  // namespace doornode
