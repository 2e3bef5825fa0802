#include "platform/host.h"

#include <cstdlib>
#include <cstring>

namespace qova::rt {

namespace platform {
namespace {
Host* g_host = nullptr;
}

Host& TheHost() {
  if (!g_host) std::abort();  // no host installed: a programming error
  return *g_host;
}
void InstallHost(Host* host) { g_host = host; }

void Host::EndProgram(int exitCode) { std::_Exit(exitCode); }

std::string DescribeHostError(const HostError& error) {
  std::string text = error.call;
  if (!error.path.empty()) text += " " + error.path;
  text += ": ";
  if (error.systemError != 0) {
    text += std::strerror(error.systemError);
    text += " (errno " + std::to_string(error.systemError) + ")";
  } else {
    text += "DOS error " + std::to_string(error.dosError);
  }
  return text;
}

}  // namespace platform

}  // namespace qova::rt
