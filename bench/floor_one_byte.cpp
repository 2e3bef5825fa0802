// The floor of a start-up: writes one byte on its line (descriptor 3) and
// exits, so exec to first byte is the system's own cost.
#include <unistd.h>

int main() { return ::write(3, "x", 1) == 1 ? 0 : 1; }
