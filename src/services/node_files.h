// Node status files: USERON.BBS, USERDOES.n, PAGESTAT.RA.
#pragma once

#include <cstdint>

#include "util/pstring.h"

namespace qova::rt {

void FindUserOnRecord();
void WriteUserOnRecord();
void WriteUserDoes(const PString& text);
// What the caller is doing, as WriteUserDoes last said it.
PString UserDoes();
void DeleteUserDoes();
uint8_t ReadPageStatus();
void WritePageStatus(uint8_t value);
bool PagingAllowed();

}  // namespace qova::rt
