// The caller's side of a telnet connection, for the end-to-end tests (the
// only test support that needs libtelnet).
#include <arpa/inet.h>
#include <libtelnet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "support/e2e_door.h"

namespace e2e {

namespace {

const telnet_telopt_t kCallerOptions[] = {
    {TELNET_TELOPT_ECHO, TELNET_WONT, TELNET_DO},
    {TELNET_TELOPT_SGA, TELNET_WILL, TELNET_DO},
    {TELNET_TELOPT_BINARY, TELNET_WILL, TELNET_DO},
    {-1, 0, 0}};

void TelnetEvent(telnet_t*, telnet_event_t* ev, void* user) {
  auto* caller = static_cast<TelnetCaller*>(user);
  switch (ev->type) {
    case TELNET_EV_DATA: caller->OnData(ev->data.buffer, ev->data.size); break;
    case TELNET_EV_SEND: caller->OnSend(ev->data.buffer, ev->data.size); break;
    default: break;
  }
}

}  // namespace

TelnetCaller::TelnetCaller(int port, int connectMs) {
  auto deadline = Clock::now() + std::chrono::milliseconds(connectMs);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  while (fd_ < 0) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
      fd_ = fd;
      break;
    }
    ::close(fd);
    if (MsLeft(deadline) == 0) return;
    ::usleep(20000);
  }
  telnet_ = telnet_init(kCallerOptions, TelnetEvent, 0, this);
}

TelnetCaller::~TelnetCaller() {
  Close();
  if (telnet_) telnet_free(telnet_);
}

void TelnetCaller::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

void TelnetCaller::OnSend(const char* bytes, std::size_t n) {
  if (fd_ >= 0) WriteAll(fd_, bytes, n);
}

void TelnetCaller::Types(const std::string& bytes) {
  if (telnet_) telnet_send(telnet_, bytes.data(), bytes.size());
}

bool TelnetCaller::Pump(int ms) {
  if (closed_ || fd_ < 0) return false;
  pollfd p{fd_, POLLIN, 0};
  if (::poll(&p, 1, ms) <= 0) return true;
  char buf[65536];
  ssize_t n = ::read(fd_, buf, sizeof buf);
  if (n <= 0) {
    closed_ = true;
    return false;
  }
  telnet_recv(telnet_, buf, static_cast<std::size_t>(n));
  return true;
}

bool TelnetCaller::WaitFor(const std::string& text, int ms) {
  auto deadline = Clock::now() + std::chrono::milliseconds(ms);
  while (data_.find(text) == std::string::npos) {
    if (closed_ || MsLeft(deadline) == 0) return false;
    Pump(MsLeft(deadline));
  }
  return true;
}

bool TelnetCaller::WaitClosed(int ms) {
  auto deadline = Clock::now() + std::chrono::milliseconds(ms);
  while (!closed_ && MsLeft(deadline) > 0) Pump(MsLeft(deadline));
  return closed_;
}

void TelnetCaller::WaitQuiet(int quietMs, int maxMs) {
  auto deadline = Clock::now() + std::chrono::milliseconds(maxMs);
  while (!closed_ && MsLeft(deadline) > 0) {
    std::size_t before = data_.size();
    Pump(std::min(quietMs, MsLeft(deadline)));
    if (data_.size() == before) return;
  }
}

}  // namespace e2e
