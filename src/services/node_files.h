// Node status files: USERON.BBS, USERDOES.n, PAGESTAT.RA.
#pragma once

#include <cstdint>

#include "util/pstring.h"

namespace qova::rt {

void FindUserOnRecord();
void WriteUserOnRecord();
// Says what the caller is doing: in USERDOES.n on a multi-node system, and
// as the node's activity in any case.
void WriteUserDoes(const PString& text);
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
