// The voting booth: every caller votes on the sysop's question, sees the
// results of every node, may leave a comment, send a message to another
// node or page the sysop.
#pragma once

#include <string>
#include <vector>

// The whole door, from its start to its end.
void RunVoteDoor();
// The door's --check lines: what VOTE.CFG holds; false when it is wrong.
bool CheckVoteDoor(std::vector<std::string>* lines);
