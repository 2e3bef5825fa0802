#include "door-node/door_program.h"

#include "door-node/node_files.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <vector>

namespace doornode {

std::string DoorProgramProblem(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return "the door program " + path + " cannot be found: " + std::strerror(errno);
  if (!S_ISREG(st.st_mode)) return "the door program " + path + " is not a file";
  if (::access(path.c_str(), X_OK) != 0) return "the door program " + path + " is not executable";
  return "";
}

std::string SeatDir(const bbstree::Tree& tree) { return tree.root + "/seats"; }

bool MakeSeatDir(const bbstree::Tree& tree, std::string* problem) {
  const std::string dir = SeatDir(tree);
  if (::mkdir(dir.c_str(), 0700) == 0 || errno == EEXIST) return true;
  *problem = "cannot make " + dir + ": " + std::strerror(errno);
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

}  // namespace

pid_t StartDoor(const Options& o, const bbstree::Tree& tree, int node, int sock) {
  // A DOOR32.SYS board hands over the descriptor in the drop file; DOOR_COM1
  // then only says what DOOR32.SYS cannot, the code page (found out per
  // call, or UTF-8), and is not set with --cp437. The other drop files map
  // COM1 to the connection.
  const bool door32 = o.drop == DropFile::kDoor32;
  std::string com = std::string("DOOR_COM1=fd:") + std::to_string(kDoorLineDescriptor) + ",telnet";
  if (o.codePage == Options::CodePage::kFindOut) com += ",auto";
  if (o.codePage == Options::CodePage::kUtf8) com += ",utf8";
  const bool argument = o.drop != DropFile::kRa;
  std::vector<std::string> set;
  if (!door32 || o.codePage != Options::CodePage::kCp437) set.push_back(com);
  if (!argument) set.push_back("RA=" + tree.raDir);
  set.push_back("DOOR_SEAT_DIR=" + SeatDir(tree));
  set.push_back("DOOR_LOCAL=none");
  std::vector<std::string> env = DoorEnvironment(set);
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string program = o.door;
  std::string dropPath = tree.nodeDirs[node - 1] + DropFileName(o.drop);
  std::vector<char*> argv{program.data()};
  if (argument) argv.push_back(dropPath.data());
  argv.push_back(nullptr);

  // Spawned, not forked: the door's process shares door-node's memory until
  // its exec instead of copying door-node's page tables for a child that
  // only execs. The connection becomes descriptor 3 (a copy first when it
  // is 3 already, so the move clears close-on-exec), standard input and
  // output /dev/null; everything else door-node holds is closed on exec.
  int line = sock;
  if (sock == kDoorLineDescriptor) line = ::fcntl(sock, F_DUPFD_CLOEXEC, kDoorLineDescriptor + 1);
  if (line < 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  ::posix_spawn_file_actions_init(&actions);
  ::posix_spawnattr_init(&attr);
  ::posix_spawn_file_actions_adddup2(&actions, line, kDoorLineDescriptor);
  ::posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDWR, 0);
  ::posix_spawn_file_actions_adddup2(&actions, 0, 1);
  ::posix_spawn_file_actions_addchdir_np(&actions, tree.nodeDirs[node - 1].c_str());
  // door-node ignores SIGPIPE, which an exec would hand on; its handlers
  // for SIGINT and SIGTERM end at the exec by themselves.
  sigset_t defaults;
  ::sigemptyset(&defaults);
  for (int signal : {SIGPIPE, SIGINT, SIGTERM}) ::sigaddset(&defaults, signal);
  ::posix_spawnattr_setsigdefault(&attr, &defaults);
  ::posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);
  pid_t pid = -1;
  const int error = ::posix_spawn(&pid, program.c_str(), &actions, &attr, argv.data(), envp.data());
  ::posix_spawn_file_actions_destroy(&actions);
  ::posix_spawnattr_destroy(&attr);
  if (line != sock) ::close(line);
  if (error != 0) {
    errno = error;
    return -1;
  }
  return pid;
}

}  // namespace doornode
