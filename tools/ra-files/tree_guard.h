// The checks a BBS tree passes before a tool writes into it. The door runs
// what the tree's files say (CONFIG.RA may allow command codes, a node
// message may hold one), so a tree another local user could have made or
// can still change is refused: its root and every directory in it must be
// real directories of the user's own that only the user may write, and its
// ancestors directories of the user's or root's that no one else may write
// (a sticky directory such as /tmp aside, where others cannot rename or
// remove what is not theirs). Directories the tools make are 0755; files
// are created 0644 and never written through a symbolic link.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace qova::rt {

namespace bbstree {

// A tree, a directory or a file the tools will not write into; what() names
// the path and says why.
class UnsafeTree : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The tree dir as an absolute path without symbolic links, its ancestors'
// links followed (a link counts only when the user or root made it) and
// every existing directory on the way, the root and every directory below
// it checked as above. Nothing is made or changed. Throws UnsafeTree.
std::string CheckedTreeRoot(const std::string& dir);

// Makes the tree's root (as CheckedTreeRoot returned it) and the parents
// it lacks, 0755 (the umask may take more away); a root already there must
// pass as a tree's own directory. Throws UnsafeTree, or std::runtime_error
// when one cannot be made.
void MakeTreeRoot(const std::string& root);

// Makes one directory of a tree with mode, or checks the one there as a
// tree's own (a link, another's or one others may write is refused).
void MakeTreeDir(const std::string& path, unsigned mode = 0755);

// Refuses (UnsafeTree) a path of the tree root that is there as another
// thing than the tools make of it: one of dirs that is not a real directory
// of the tree's own, one of files that is not a regular file (a symbolic
// link, a FIFO, a directory). Paths not there yet pass.
void CheckTreePaths(const std::string& root, const std::vector<std::string>& dirs,
                    const std::vector<std::string>& files);

// Opens path for writing (flags as for open(2), with O_WRONLY or O_RDWR)
// without following a symbolic link in its place, created 0644; throws
// std::runtime_error naming the path and why when it cannot.
int OpenForWriting(const std::string& path, int flags);

}  // namespace bbstree

}  // namespace qova::rt
