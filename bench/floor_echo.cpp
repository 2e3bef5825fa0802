// The floor of a key's echo: reads a byte from its line (descriptor 3) and
// writes it back, one read and one write per key, until the line closes.
#include <unistd.h>

int main() {
  char c;
  while (::read(3, &c, 1) == 1)
    if (::write(3, &c, 1) != 1) return 1;
  return 0;
}
