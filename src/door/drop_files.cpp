// Not built yet: the seams of this module do nothing until it lands.
#include "door/drop_files.h"


void ReadExitInfo() {}
void WriteExitInfo() {}
void ReadDorInfo() {}
