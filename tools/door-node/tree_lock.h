// One door-node per tree: the tree's lock file, held while door-node runs,
// so a second door-node on a tree in use leaves every file of it alone.
#pragma once

#include <string>

namespace doornode {

// Takes the lock on dir (a tree's root as bbstree::CheckedTreeRoot gave it;
// made if missing) and notes door-node's process
// number in it; the descriptor stays open for door-node's life. -1 with
// problem set when another door-node holds the tree or the lock cannot be had.
int LockTree(const std::string& dir, std::string* problem);

// The lock file of the tree dir.
std::string TreeLockFile(const std::string& dir);

}  // namespace doornode
