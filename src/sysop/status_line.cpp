// Not built yet: the seams of this module do nothing until it lands.
#include "sysop/status_line.h"


void ShowStatusPage(uint8_t) {}
void RefreshStatusFields() {}
int CallerAge() { return 0; }
uint8_t StatusPage() { return 10; }
