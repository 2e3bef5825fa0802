#include "platform/host.h"

#include <cstdlib>

namespace platform {
namespace {
Host* g_host = nullptr;
}

Host& TheHost() {
  if (!g_host) std::abort();  // no host installed: a programming error
  return *g_host;
}
void InstallHost(Host* host) { g_host = host; }

}  // namespace platform
