#include "door-node/door_program.h"

#include "door-node/node_files.h"
#include "ra-files/tree_guard.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <stdexcept>
#include <vector>

namespace doornode {

std::string CheckedDoorProgram(const std::string& path) {
  const std::string absolute = std::filesystem::absolute(path).lexically_normal().string();
  const auto fail = [&](const std::string& why) { throw std::runtime_error("the door program " + absolute + " " + why); };
  struct stat st {};
  if (::stat(absolute.c_str(), &st) != 0) fail(std::string("cannot be found: ") + std::strerror(errno));
  if (!S_ISREG(st.st_mode)) fail("is not a file");
  if (::access(absolute.c_str(), X_OK) != 0) fail("is not executable");
  std::error_code ec;
  const std::string real = std::filesystem::canonical(absolute, ec).string();
  if (ec) fail("cannot be resolved: " + ec.message());
  return real;
}

std::string SeatDir(const bbstree::Tree& tree) { return tree.root + "/seats"; }

bool MakeSeatDir(const bbstree::Tree& tree, std::string* problem) {
  const std::string dir = SeatDir(tree);
  try {
    bbstree::MakeTreeDir(dir, 0700);
  } catch (const std::exception& e) {
    *problem = e.what();
    return false;
  }
  // One left by an earlier door-node is the user's own (checked): only the
  // user may look into it.
  if (::chmod(dir.c_str(), 0700) == 0) return true;
  *problem = "cannot make " + dir + " private: " + std::strerror(errno);
  return false;
}

namespace {

bool Named(const char* entry, const char* name) {
  const std::size_t n = std::strlen(name);
  return std::strncmp(entry, name, n) == 0 && entry[n] == '=';
}

// door-node's environment without the variables it sets for the door, then
// those it sets.
std::vector<std::string> DoorEnvironment(const std::vector<std::string>& set) {
  static const char* const kOurs[] = {"DOOR_COM1", "RA", "DOOR_SEAT_DIR", "DOOR_LOCAL"};
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e)
    if (std::none_of(std::begin(kOurs), std::end(kOurs), [e](const char* name) { return Named(*e, name); }))
      env.emplace_back(*e);
  env.insert(env.end(), set.begin(), set.end());
  return env;
}

// The door's process between the vfork and its exec, on door-node's memory:
// system calls only, and nothing of door-node's changed but *error (why the
// door could not be started). The connection becomes descriptor 3, standard
// input and output /dev/null; everything else door-node holds is closed on
// exec (the connection's own descriptor too).
[[noreturn]] void BecomeDoor(const char* program, char* const* argv, char* const* envp, int sock, const char* dir,
                             const sigset_t* mask, volatile int* error) {
  // door-node ignores SIGPIPE, which an exec would hand on; its handlers for
  // SIGINT and SIGTERM must not run here before the exec.
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  ::sigaction(SIGPIPE, &dfl, nullptr);
  ::sigaction(SIGINT, &dfl, nullptr);
  ::sigaction(SIGTERM, &dfl, nullptr);
  bool ok = sock == kDoorLineDescriptor ? ::fcntl(sock, F_SETFD, 0) == 0
                                        : ::dup2(sock, kDoorLineDescriptor) == kDoorLineDescriptor;
  const int null = ok ? ::open("/dev/null", O_RDWR) : -1;
  ok = null >= 0 && ::dup2(null, 0) == 0 && ::dup2(null, 1) == 1 && ::chdir(dir) == 0;
  if (null > kDoorLineDescriptor) ::close(null);
  if (ok) {
    ::sigprocmask(SIG_SETMASK, mask, nullptr);
    ::execve(program, argv, envp);
  }
  *error = errno != 0 ? errno : EIO;
  _exit(127);
}

}  // namespace

pid_t StartDoor(const Options& o, const bbstree::Tree& tree, int node, int sock, const std::string& door) {
  // A DOOR32.SYS (or BBSDEV.DRP) board hands over the descriptor in the
  // drop file; DOOR_COM1 then gives it options only: telnet, and the code
  // page (found out per call, or UTF-8), which DOOR32.SYS cannot say. The
  // other drop files map COM1 to the connection.
  std::string com = "DOOR_COM1=";
  if (!NamesDescriptor(o.drop)) com += "fd:" + std::to_string(kDoorLineDescriptor) + ",";
  com += "telnet";
  if (o.codePage == Options::CodePage::kFindOut) com += ",auto";
  if (o.codePage == Options::CodePage::kUtf8) com += ",utf8";
  // A BBSDEV.DRP board names the file in BBSDEV_DRP; the other boards give its path.
  const bool bbsDev = o.drop == DropFile::kBbsDev;
  const bool argument = o.drop != DropFile::kRa && !bbsDev;
  std::string dropPath = tree.nodeDirs[node - 1] + DropFileName(o.drop);
  std::vector<std::string> set;
  set.push_back(com);
  if (o.drop == DropFile::kRa) set.push_back("RA=" + tree.raDir);
  if (bbsDev) set.push_back("BBSDEV_DRP=" + dropPath);
  set.push_back("DOOR_SEAT_DIR=" + SeatDir(tree));
  set.push_back("DOOR_LOCAL=none");
  std::vector<std::string> env = DoorEnvironment(set);
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string program = door;
  std::vector<char*> argv{program.data()};
  if (argument) argv.push_back(dropPath.data());
  argv.push_back(nullptr);

  // vforked, not forked: the door's process shares door-node's memory until
  // its exec instead of copying door-node's page tables for a child that
  // only execs (and, unlike posix_spawn, makes no pass over every signal's
  // handler: door-node has three). Every signal is held meanwhile, so no
  // handler of door-node's runs in the child on door-node's memory.
  sigset_t all, old;
  ::sigfillset(&all);
  ::sigprocmask(SIG_SETMASK, &all, &old);
  volatile int error = 0;
  const pid_t pid = ::vfork();
  // The door starts with no signal held, as from a BBS: door-node holds
  // the ones it waits for.
  sigset_t none;
  ::sigemptyset(&none);
  if (pid == 0) BecomeDoor(program.c_str(), argv.data(), envp.data(), sock, tree.nodeDirs[node - 1].c_str(), &none, &error);
  const int childError = error;  // the child has exec'd or ended: what it said is in place
  ::sigprocmask(SIG_SETMASK, &old, nullptr);
  if (pid < 0) return -1;
  if (childError != 0) {
    ::waitpid(pid, nullptr, 0);
    errno = childError;
    return -1;
  }
  return pid;
}

}  // namespace doornode
