// Not built yet: the seams of this module do nothing until it lands.
#include "sysop/hot_keys.h"


void InstallSysopHotKeys() {}
void RunSysopCommand(int) {}
