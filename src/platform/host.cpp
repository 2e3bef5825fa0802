/*
 * Keeps bare pointers to one host and its services in a single record, which InstallHost fills and
 * the accessors read. InstallHost must therefore come first, and again with null before the host
 * is destroyed if an accessor may still be called.
 */
#include "platform/host.h"

#include <cstdlib>
#include <cstring>

namespace qova::rt {

namespace platform {
namespace {
// The installed host and its services, taken once at installation so a
// call on a service costs no look-up of it.
struct Installed {
  Host* host = nullptr;
  FileSystem* files = nullptr;
  LineDriver* line = nullptr;
  LocalConsole* console = nullptr;
  HostClock* clock = nullptr;
  HostProcess* process = nullptr;
  SysopSeat* seat = nullptr;
};
Installed g_installed;

template <class Service>
Service& Need(Service* service) {
  if (!service) std::abort();  // no host installed: a programming error
  return *service;
}
}  // namespace

Host& TheHost() { return Need(g_installed.host); }
FileSystem& TheFiles() { return Need(g_installed.files); }
LineDriver& TheLine() { return Need(g_installed.line); }
LocalConsole& TheConsole() { return Need(g_installed.console); }
HostClock& TheClock() { return Need(g_installed.clock); }
HostProcess& TheProcess() { return Need(g_installed.process); }
SysopSeat& TheSeat() { return Need(g_installed.seat); }

void InstallHost(Host* host) {
  if (!host) {
    // Clears every pointer together, so a later accessor aborts instead of returning a stale
    // service.
    g_installed = Installed{};
    return;
  }
  // The values are matched by position and must follow the field order of Installed.
  g_installed = Installed{host,           &host->Files(),   &host->Line(), &host->Console(),
                          &host->Clock(), &host->Process(), &host->Seat()};
}

// _Exit runs no atexit handlers or static destructors.
void HostProcess::EndProgram(int exitCode) { std::_Exit(exitCode); }

std::string DescribeHostError(const HostError& error) {
  std::string text = error.call;
  if (!error.path.empty()) text += " " + error.path;
  text += ": ";
  if (error.systemError != 0) {
    text += std::strerror(error.systemError);
    text += " (errno " + std::to_string(error.systemError) + ")";
  } else {
    // With call "open", path "/a", systemError 0 and dosError 5 the line is "open /a: DOS error
    // 5".
    text += "DOS error " + std::to_string(error.dosError);
  }
  return text;
}

}  // namespace platform

}  // namespace qova::rt
