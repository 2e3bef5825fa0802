// Finding the board's address and connecting to it with a deadline.
#include "platform/linux/connect_back.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

namespace qova::rt {

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;

bool AllDigits(const std::string& s) {
  if (s.empty()) return false;
  for (const char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

struct Address {
  sockaddr_storage storage{};
  socklen_t length = 0;
  int family = AF_INET;
};

// text as an IPv4 or IPv6 address on port; false when it is neither.
bool NumericAddress(const std::string& text, int port, Address* a) {
  auto* v4 = reinterpret_cast<sockaddr_in*>(&a->storage);
  auto* v6 = reinterpret_cast<sockaddr_in6*>(&a->storage);
  if (::inet_pton(AF_INET, text.c_str(), &v4->sin_addr) == 1) {
    v4->sin_family = AF_INET;
    v4->sin_port = htons(static_cast<uint16_t>(port));
    a->length = sizeof *v4;
    a->family = AF_INET;
    return true;
  }
  if (::inet_pton(AF_INET6, text.c_str(), &v6->sin6_addr) == 1) {
    v6->sin6_family = AF_INET6;
    v6->sin6_port = htons(static_cast<uint16_t>(port));
    a->length = sizeof *v6;
    a->family = AF_INET6;
    return true;
  }
  return false;
}

// The addresses of host: itself when it is one, else its lines in
// /etc/hosts (read here, not through the C library's resolver, which a
// program linked whole would have to load at run time), else for
// "localhost" the loopback addresses.
std::vector<Address> Resolve(const std::string& host, int port) {
  std::vector<Address> found;
  Address a;
  if (NumericAddress(host, port, &a)) return {a};
  auto same = [](const std::string& x, const std::string& y) {
    return x.size() == y.size() && std::equal(x.begin(), x.end(), y.begin(), [](char p, char q) {
             return std::tolower(static_cast<unsigned char>(p)) == std::tolower(static_cast<unsigned char>(q));
           });
  };
  std::ifstream hosts("/etc/hosts");
  std::string line;
  // A hosts file is a few lines; a huge one is read no further than this.
  for (int lines = 0; lines < 10000 && std::getline(hosts, line); ++lines) {
    line = line.substr(0, line.find('#'));
    std::istringstream words(line);
    std::string address, name;
    if (!(words >> address)) continue;
    while (words >> name) {
      if (same(name, host) && NumericAddress(address, port, &a)) {
        found.push_back(a);
        break;
      }
    }
  }
  if (found.empty() && same(host, "localhost")) {
    for (const char* loopback : {"127.0.0.1", "::1"})
      if (NumericAddress(loopback, port, &a)) found.push_back(a);
  }
  return found;
}

// One address: connected within the deadline, or -1 with errno's reason.
int ConnectTo(const Address& a, Clock::time_point deadline, std::string* why) {
  const int fd = ::socket(a.family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    *why = std::strerror(errno);
    return -1;
  }
  int error = 0;
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&a.storage), a.length) != 0) {
    error = errno;
    if (error == EINPROGRESS) {
      error = ETIMEDOUT;
      for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) break;
        pollfd p{fd, POLLOUT, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(left));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) break;
        socklen_t len = sizeof error;
        if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len) != 0) error = errno;
        break;
      }
    }
  }
  if (error == 0) return fd;
  ::close(fd);
  *why = error == ETIMEDOUT ? "no answer" : std::strerror(error);
  return -1;
}

}  // namespace

bool ParseConnectBackAddress(const std::string& text, std::string* host, int* port, std::string* why) {
  std::string h, p;
  if (!text.empty() && text[0] == '[') {
    const std::size_t close = text.find(']');
    if (close == std::string::npos || close + 1 >= text.size() || text[close + 1] != ':') {
      *why = "\"" + text + "\" is not [ADDRESS]:PORT";
      return false;
    }
    h = text.substr(1, close - 1);
    p = text.substr(close + 2);
  } else {
    const std::size_t colon = text.rfind(':');
    if (colon == std::string::npos) {
      *why = "\"" + text + "\" is not HOST:PORT";
      return false;
    }
    h = text.substr(0, colon);
    p = text.substr(colon + 1);
  }
  if (h.empty()) {
    *why = "no host before the port in \"" + text + "\"";
    return false;
  }
  if (!AllDigits(p) || p.size() > 5 || std::stoi(p) < 1 || std::stoi(p) > 65535) {
    *why = "\"" + p + "\" is not a port from 1 to 65535";
    return false;
  }
  *host = h;
  *port = std::stoi(p);
  return true;
}

int ConnectBack(const std::string& host, int port, int timeoutMs, std::string* why) {
  const std::vector<Address> addresses = Resolve(host, port);
  const std::string service = std::to_string(port);
  if (addresses.empty()) {
    *why = "cannot connect to " + host + " port " + service + ": no address for " + host +
           " (an address, or a name in /etc/hosts)";
    return -1;
  }
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  int fd = -1;
  std::string reason;
  for (std::size_t i = 0; i < addresses.size() && fd < 0 && Clock::now() < deadline; ++i)
    fd = ConnectTo(addresses[i], deadline, &reason);
  if (fd < 0) {
    if (reason.empty() || reason == "no answer") reason = "no answer within " + std::to_string(timeoutMs) + " ms";
    *why = "cannot connect to " + host + " port " + service + ": " + reason;
  }
  return fd;
}

}  // namespace platform

}  // namespace qova::rt
