#include "door-node/door_program.h"

#include "door-node/node_files.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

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

pid_t StartDoor(const Options& o, const bbstree::Tree& tree, int node, int sock) {
  // Built before the fork: the child only execs. A DOOR32.SYS board hands
  // over the descriptor in the drop file; DOOR_COM1 then only says what
  // DOOR32.SYS cannot, the code page (found out per call, or UTF-8), and is
  // not set with --cp437. The other drop files map COM1 to the connection.
  const bool door32 = o.drop == DropFile::kDoor32;
  std::string com = std::string("DOOR_COM1=fd:") + std::to_string(kDoorLineDescriptor) + ",telnet";
  if (o.codePage == Options::CodePage::kFindOut) com += ",auto";
  if (o.codePage == Options::CodePage::kUtf8) com += ",utf8";
  const bool setCom = !door32 || o.codePage != Options::CodePage::kCp437;
  std::string ra = "RA=" + tree.raDir;
  const std::string dropPath = tree.nodeDirs[node - 1] + DropFileName(o.drop);
  const bool argument = o.drop != DropFile::kRa;
  std::string seats = "DOOR_SEAT_DIR=" + SeatDir(tree);
  pid_t pid = ::fork();
  if (pid != 0) return pid;
  // The child: the connection becomes descriptor 3; everything else door-node
  // holds is closed on exec.
  if (sock != 3) {
    ::dup2(sock, 3);
    ::close(sock);
  } else {
    ::fcntl(3, F_SETFD, 0);
  }
  int null = ::open("/dev/null", O_RDWR);
  ::dup2(null, 0);
  ::dup2(null, 1);
  if (null > 3) ::close(null);
  if (::chdir(tree.nodeDirs[node - 1].c_str()) != 0) _exit(127);
  if (setCom) {
    ::putenv(com.data());
  } else {
    ::unsetenv("DOOR_COM1");
  }
  if (argument) {
    ::unsetenv("RA");
  } else {
    ::putenv(ra.data());
  }
  ::putenv(seats.data());
  ::setenv("DOOR_LOCAL", "none", 1);
  ::signal(SIGPIPE, SIG_DFL);
  ::signal(SIGINT, SIG_DFL);
  ::signal(SIGTERM, SIG_DFL);
  if (argument) {
    ::execl(o.door.c_str(), o.door.c_str(), dropPath.c_str(), static_cast<char*>(nullptr));
  } else {
    ::execl(o.door.c_str(), o.door.c_str(), static_cast<char*>(nullptr));
  }
  std::fprintf(stderr, "door-node: cannot start %s: %s\n", o.door.c_str(), std::strerror(errno));
  _exit(127);
}

}  // namespace doornode
