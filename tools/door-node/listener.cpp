#include "door-node/listener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace doornode {

std::string EndpointText(const std::string& address, int port) {
  const bool v6 = address.find(':') != std::string::npos;
  return (v6 ? "[" + address + "]" : address) + ":" + std::to_string(port);
}

int Listen(const Endpoint& e, std::string* problem) {
  sockaddr_storage addr{};
  socklen_t len = 0;
  auto* v4 = reinterpret_cast<sockaddr_in*>(&addr);
  auto* v6 = reinterpret_cast<sockaddr_in6*>(&addr);
  if (::inet_pton(AF_INET, e.address.c_str(), &v4->sin_addr) == 1) {
    v4->sin_family = AF_INET;
    v4->sin_port = htons(static_cast<uint16_t>(e.port));
    len = sizeof *v4;
  } else if (::inet_pton(AF_INET6, e.address.c_str(), &v6->sin6_addr) == 1) {
    v6->sin6_family = AF_INET6;
    v6->sin6_port = htons(static_cast<uint16_t>(e.port));
    len = sizeof *v6;
  } else {
    *problem = "cannot listen on " + e.address + ": not a numeric address";
    return -1;
  }
  int fd = ::socket(addr.ss_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) {
    *problem = std::string("cannot make a socket: ") + std::strerror(errno);
    return -1;
  }
  int on = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  // An IPv6 address is that address only, never IPv4's too.
  if (addr.ss_family == AF_INET6) ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on);
  // The whole backlog the system allows: callers beyond the nodes still
  // complete their handshake and are told the nodes are busy.
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), len) != 0 || ::listen(fd, SOMAXCONN) != 0) {
    *problem = "cannot listen on " + EndpointText(e.address, e.port) + ": " + std::strerror(errno);
    ::close(fd);
    return -1;
  }
  return fd;
}

std::string ListenersText(const std::vector<Listener>& listeners) {
  if (listeners.size() == 1 && listeners[0].endpoint.protocol == Protocol::kTelnet)
    return EndpointText(listeners[0].endpoint.address, listeners[0].endpoint.port);
  std::string text;
  for (const Listener& l : listeners)
    text += (text.empty() ? "" : ", ") + ProtocolName(l.endpoint.protocol) + " " +
            EndpointText(l.endpoint.address, l.endpoint.port);
  return text;
}

std::string ConnectCommand(const Endpoint& e) {
  const std::string port = std::to_string(e.port);
  switch (e.protocol) {
    case Protocol::kSsh: return "ssh -p " + port + " NAME@" + e.address;
    case Protocol::kRlogin: return "rlogin -p " + port + " -l NAME " + e.address;
    case Protocol::kWeb: return "a browser at http://" + EndpointText(e.address, e.port) + "/";
    case Protocol::kTelnet: break;
  }
  return "telnet " + e.address + " " + port;
}

int BoundPort(int listener) {
  sockaddr_storage addr{};
  socklen_t len = sizeof addr;
  if (::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len) != 0) return -1;
  if (addr.ss_family == AF_INET6) return ntohs(reinterpret_cast<sockaddr_in6*>(&addr)->sin6_port);
  return ntohs(reinterpret_cast<sockaddr_in*>(&addr)->sin_port);
}

int AcceptCaller(int listener, std::string* peer) {
  for (;;) {
    sockaddr_storage addr{};
    socklen_t len = sizeof addr;
    int sock = ::accept4(listener, reinterpret_cast<sockaddr*>(&addr), &len, SOCK_CLOEXEC);
    if (sock < 0 && (errno == EINTR || errno == ECONNABORTED)) continue;
    if (sock < 0) return -1;
    char ip[INET6_ADDRSTRLEN] = "?";
    if (addr.ss_family == AF_INET6)
      ::inet_ntop(AF_INET6, &reinterpret_cast<sockaddr_in6*>(&addr)->sin6_addr, ip, sizeof ip);
    else
      ::inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(&addr)->sin_addr, ip, sizeof ip);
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

void TurnAway(int sock, Protocol protocol, const std::string& text) {
  if (protocol == Protocol::kWeb)
    SendNow(sock, "HTTP/1.1 503 Service Unavailable\r\nContent-Type: text/plain\r\nContent-Length: " +
                      std::to_string(text.size() + 1) + "\r\nConnection: close\r\n\r\n" + text + "\n");
  else
    SendNow(sock, (protocol == Protocol::kRlogin ? "\x01" : "") + text + "\r\n");
  // What the caller sent already is read first: closing with it unread
  // would reset the connection, and the reset can overtake the message.
  char ignored[4096];
  for (int reads = 0; reads < 16; ++reads)
    if (::recv(sock, ignored, sizeof ignored, MSG_DONTWAIT) <= 0) break;
  ::shutdown(sock, SHUT_WR);
  ::close(sock);
}

}  // namespace doornode
