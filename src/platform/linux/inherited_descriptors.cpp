#include "platform/linux/inherited_descriptors.h"

#include <fcntl.h>
#include <unistd.h>

#include <bitset>
#include <cstdlib>
#include <string>

#include "platform/linux/serial_driver.h"

namespace qova::rt {

namespace platform {
namespace {

// The placeholders: numbers the board did not pass, held by the door.
bool g_filled = false;
std::bitset<kFirstOwnDescriptor> g_placeholders;

struct Noted {
  int fd = -1;
  bool open = false;
};
Noted g_noted[kSerialPorts];

// A pipe takes the two lowest free numbers in one call, so the free small
// numbers (4 to 9 when the board passed 3) are filled in three calls.
void FillSmallNumbers() {
  for (;;) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return;
    bool full = false;
    for (int end : ends) {
      if (end <= 2) {
        // A standard descriptor the board left closed: /dev/null in its
        // place, so no write to standard error fills a pipe nobody reads.
        ::close(end);
        ::open("/dev/null", O_RDWR);
        g_placeholders.set(static_cast<std::size_t>(end));
      } else if (end < kFirstOwnDescriptor) {
        g_placeholders.set(static_cast<std::size_t>(end));
      } else {
        ::close(end);
        full = true;
      }
    }
    if (full || ends[1] == kFirstOwnDescriptor - 1) return;
  }
}

}  // namespace

void NoteInheritedDescriptors() {
  if (!g_filled) FillSmallNumbers();
  g_filled = true;
  for (uint16_t port = 0; port < kSerialPorts; ++port) {
    g_noted[port] = {};
    const char* value = std::getenv(("DOOR_COM" + std::to_string(port + 1)).c_str());
    SerialMapping m;
    if (value == nullptr || !ParseSerialMapping(value, &m) || m.transport != SerialMapping::Transport::kFd ||
        m.fd < kFirstOwnDescriptor)
      continue;
    g_noted[port] = {m.fd, ::fcntl(m.fd, F_GETFD) >= 0};
  }
}

bool NotTheBoards(int fd) {
  if (fd < 0) return false;
  if (fd < kFirstOwnDescriptor) return g_placeholders.test(static_cast<std::size_t>(fd));
  for (const Noted& n : g_noted)
    if (n.fd == fd) return !n.open;
  return false;
}

bool WasInherited(int fd) { return fd >= 0 && !NotTheBoards(fd) && ::fcntl(fd, F_GETFD) >= 0; }

}  // namespace platform

}  // namespace qova::rt
