// What door-node writes into its BBS tree: the tree itself at start (no
// caller on any node), a caller's drop files and USERON.BBS record when a
// call begins, and that record cleared when the call ends.
#pragma once

#include <string>

#include "door-node/options.h"
#include "ra-files/bbstree.h"

namespace doornode {

// Makes the tree afresh below options.tree, every node free.
bbstree::Tree MakeNodeTree(const Options& options);

// The node's EXITINFO.BBS and DORINFO1.DEF for the caller, and the
// caller's record on the node's line of USERON.BBS.
void WriteCallerFiles(const Options& options, const bbstree::Tree& tree, int node, const std::string& name);

// The node's line of USERON.BBS free again, so a later caller of the same
// name is not taken for this node.
void ClearCaller(const bbstree::Tree& tree, int node);

}  // namespace doornode
