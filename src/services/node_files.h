// Node status files: USERON.BBS, USERDOES.n, PAGESTAT.RA.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "util/pstring.h"

namespace qova::rt {

void FindUserOnRecord();
void WriteUserOnRecord();
// Says what the caller is doing: in USERDOES.n on a multi-node system, and
// as the node's activity in any case.
void WriteUserDoes(const PString& text);
// One caller on line, from USERON.BBS, with the node's activity file's text
// (or, without one, the record's status text).
struct NodeEntry {
  int node = 0;
  PString name, handle, location, doing;
};
// The most records of USERON.BBS read: a node number is one byte.
inline constexpr std::size_t kMostUserOnRecords = 255;
// Every record with a name, in the file's order.
std::vector<NodeEntry> ReadWhoIsOn();
// Appends message (CP437, CR LF lines) whole to node's NODEn.RA under the
// message file's lock; the host's error (0: written).
int LeaveNodeMessage(int node, const std::string& message);
// The node's activity text as last written (at most 70 characters), and how
// many times it has been written, so a reader can tell it changed.
const PString& NodeActivity();
uint32_t NodeActivityChanges();
void DeleteUserDoes();
uint8_t ReadPageStatus();
void WritePageStatus(uint8_t value);
bool PagingAllowed();
// A fresh door: no activity written.
void ResetNodeFiles();

}  // namespace qova::rt
