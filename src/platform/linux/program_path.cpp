#include "platform/linux/program_path.h"

#include <sys/auxv.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

namespace qova::rt {

namespace platform {

namespace {

std::string ProgramFile() {
  char buf[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  return n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string();
}

bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa {}, sb {};
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

// execve's file name, its directory made absolute and real; "" when its
// directory cannot be resolved.
std::string Resolved(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (name.empty()) return "";
  char real[PATH_MAX];
  if (::realpath(dir.c_str(), real) == nullptr) return "";
  const std::string realDir(real);
  return (realDir == "/" ? realDir : realDir + "/") + name;
}

}  // namespace

std::string StartedProgramPath() {
  const std::string file = ProgramFile();
  const char* given = reinterpret_cast<const char*>(::getauxval(AT_EXECFN));
  // Started by the program file's own path (the usual start): nothing to look up.
  if (given == nullptr || *given == '\0' || file == given) return file;
  const std::string started = Resolved(given);
  if (!started.empty() && !file.empty() && SameFile(started, file)) return started;
  return file;
}

}  // namespace platform

}  // namespace qova::rt
