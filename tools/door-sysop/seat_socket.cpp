/*
 * Finds a door's socket and checks who is behind it before handing over a connection. SeatDir and
 * SocketPath build the path, UntrustedDirReason judges the directory, and ConnectToDoor judges the
 * listening process. ConnectToDoor does not look at the directory, so that check is a separate
 * call for the caller to make first.
 */
#include "door-sysop/seat_socket.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace doorsysop {

std::string SeatDir(const std::string& given) {
  if (!given.empty()) return given;
  const char* env = std::getenv("DOOR_SEAT_DIR");
  return env && *env ? env : ".";
}

std::string SocketPath(const std::string& dir, int node) { return dir + "/SEAT" + std::to_string(node) + ".SOCK"; }

std::string UntrustedDirReason(const std::string& dir) {
  struct stat st;
  if (::stat(dir.c_str(), &st) != 0) return dir + ": " + std::strerror(errno);
  if (!S_ISDIR(st.st_mode)) return dir + ": not a directory";
  if (st.st_uid != ::geteuid() && st.st_uid != 0)
    return dir + ": the seat directory belongs to uid " + std::to_string(st.st_uid) +
           ", not to you or root; a seat there cannot be trusted";
  // The sticky bit makes no exception: a directory of mode 1777 is refused too.
  if (st.st_mode & (S_IWGRP | S_IWOTH)) {
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
    return dir + ": the seat directory is writable by other users (mode " + mode +
           "); anyone could pose as a door there, so no seat is looked for";
  }
  return "";
}

SeatConnection ConnectToDoor(const std::string& path) {
  SeatConnection c;
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // The path must leave room for the terminating NUL, which the zeroed addr supplies. A longer
  // path looks like no answer, with refusal empty.
  if (path.size() >= sizeof addr.sun_path) return c;
  std::memcpy(addr.sun_path, path.data(), path.size());
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return c;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return c;
  }
  // The kernel says who listens on the socket (its credentials when it
  // called listen); the door runs as this user or as root, nobody else.
  ucred cred{};
  socklen_t len = sizeof cred;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) {
    // The text is built before close(), which could change errno.
    c.refusal = path + ": who answers there cannot be told (" + std::strerror(errno) + "); nothing was sent";
    ::close(fd);
    return c;
  }
  if (cred.uid != ::geteuid() && cred.uid != 0) {
    c.refusal = path + ": answered by a process of uid " + std::to_string(cred.uid) +
                ", not by a door of yours or root's; nothing was sent";
    ::close(fd);
    return c;
  }
  // Set only after the uid check; from here the caller owns the descriptor and must close it.
  c.fd = fd;
  return c;
}

}  // namespace doorsysop
