// The drop files door-node writes as a board of another kind (BBSDEV.DRP,
// CHAIN.TXT, DOORFILE.SR, CALLINFO.BBS, TRIBBS.SYS), and every drop file's
// name a node directory may get.
#pragma once

#include <string>
#include <vector>

#include "door-node/options.h"
#include "ra-files/bbstree.h"

namespace doornode {

// The text of options.drop's file for the caller t, the connection as
// descriptor handle in the door (BBSDEV.DRP names it; the others COM1).
std::string BoardDropFileText(const Options& options, const bbstree::TreeOptions& t, int handle);

// Every file a call's drop files may be, for the tree's checks.
std::vector<std::string> NodeDropFileNames();

}  // namespace doornode
