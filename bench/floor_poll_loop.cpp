// The floor of waiting: a loop of poll() with a 55 ms timeout (one PC clock
// tick), on the caller's line (descriptor 3) when it is open, else on
// nothing (`floor_poll_loop null`). Ends when the line closes.
#include <poll.h>
#include <unistd.h>

#include <cstring>

int main(int argc, char** argv) {
  const bool onLine = !(argc > 1 && std::strcmp(argv[1], "null") == 0);
  for (;;) {
    if (!onLine) {
      ::poll(nullptr, 0, 55);
      continue;
    }
    pollfd p{3, POLLIN, 0};
    if (::poll(&p, 1, 55) > 0) {
      char buf[256];
      if (::read(3, buf, sizeof buf) <= 0) return 0;
    }
  }
}
