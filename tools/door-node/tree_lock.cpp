/*
 * Guards a tree with a non-blocking flock on one file and writes the holder's process number into
 * it. The kernel's lock decides, not the file's presence or text, so a file left by a process that
 * has ended keeps no one out. The number only serves the message a refused process gives.
 */
#include "door-node/tree_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "ra-files/tree_guard.h"

using namespace qova::rt;

namespace doornode {

namespace {

constexpr const char* kLockName = "door-node.lock";

// The process number a holder noted in the lock file ("" when unreadable).
std::string Holder(int fd) {
  char text[32] = {};
  ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
  std::string pid = n > 0 ? std::string(text, static_cast<std::size_t>(n)) : "";
  while (!pid.empty() && (pid.back() == '\n' || pid.back() == ' ')) pid.pop_back();
  return pid;
}

}  // namespace

std::string TreeLockFile(const std::string& dir) { return dir + "/" + kLockName; }

int LockTree(const std::string& dir, std::string* problem) {
  const std::string path = TreeLockFile(dir);
  int fd = -1;
  try {
    bbstree::MakeTreeRoot(dir);
    fd = bbstree::OpenForWriting(path, O_RDWR | O_CREAT);
  } catch (const std::exception& e) {
    *problem = e.what();
    return -1;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // Saved first, as reading the holder and closing the file may change errno.
    int error = errno;
    std::string holder = Holder(fd);
    ::close(fd);
    *problem = error == EWOULDBLOCK
                   ? "the tree " + dir + " is in use by another door-node" +
                         (holder.empty() ? "" : " (process " + holder + ")")
                   : "cannot lock " + path + ": " + std::strerror(error);
    return -1;
  }
  std::string pid = std::to_string(::getpid()) + "\n";
  // Reached only with the lock held, so a refused start leaves the holder's number alone. Without
  // the truncation, 12 written over 34567 would leave old digits behind it.
  if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, pid.data(), pid.size(), 0) != static_cast<ssize_t>(pid.size())) {
    *problem = "cannot write " + path + ": " + std::strerror(errno);
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace doornode
