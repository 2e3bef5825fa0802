// Not built yet: the seams of this module do nothing until it lands.
#include "door/child_programs.h"


void RunCommand(const PString&) {}
void ResizeProgramMemory() {}
