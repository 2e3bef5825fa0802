#include "door-node/listener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace doornode {

int Listen(int port, std::string* problem) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) {
    *problem = std::string("cannot make a socket: ") + std::strerror(errno);
    return -1;
  }
  int on = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The whole backlog the system allows: callers beyond the nodes still
  // complete their handshake and are told the nodes are busy.
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, SOMAXCONN) != 0) {
    *problem = "cannot listen on 127.0.0.1:" + std::to_string(port) + ": " + std::strerror(errno);
    ::close(fd);
    return -1;
  }
  return fd;
}

int AcceptCaller(int listener, std::string* peer) {
  for (;;) {
    sockaddr_in addr{};
    socklen_t len = sizeof addr;
    int sock = ::accept4(listener, reinterpret_cast<sockaddr*>(&addr), &len, SOCK_CLOEXEC);
    if (sock < 0 && (errno == EINTR || errno == ECONNABORTED)) continue;
    if (sock < 0) return -1;
    char ip[INET_ADDRSTRLEN] = "?";
    ::inet_ntop(AF_INET, &addr.sin_addr, ip, sizeof ip);
    *peer = ip;
    return sock;
  }
}

void SendNow(int sock, const std::string& bytes) {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    ssize_t n = ::send(sock, bytes.data() + sent, bytes.size() - sent, MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    sent += static_cast<std::size_t>(n);
  }
}

void TurnAway(int sock) {
  SendNow(sock, "All nodes are busy, call again later.\r\n");
  // What the caller sent already is read first: closing with it unread
  // would reset the connection, and the reset can overtake the message.
  char ignored[4096];
  for (int reads = 0; reads < 16; ++reads)
    if (::recv(sock, ignored, sizeof ignored, MSG_DONTWAIT) <= 0) break;
  ::shutdown(sock, SHUT_WR);
  ::close(sock);
}

}  // namespace doornode
