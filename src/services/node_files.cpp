// Not built yet: the seams of this module do nothing until it lands.
#include "services/node_files.h"


void FindUserOnRecord() {}
void WriteUserOnRecord() {}
void WriteUserDoes(const PString&) {}
void DeleteUserDoes() {}
uint8_t ReadPageStatus() { return 1; }
void WritePageStatus(uint8_t) {}
bool PagingAllowed() { return false; }
