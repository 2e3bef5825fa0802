/*
 * Plays the caller's end of a byte stream. WaitFor and WaitClosed loop over Pump, which makes one
 * poll and one recv, appends to data_ and answers cursor questions through Types; closed_, set in
 * Pump, ends both waits. The connect functions return a bare descriptor to be handed to a
 * StreamCaller, while StartSshCaller forks the client and returns a caller that owns both stream
 * and process.
 */
#include "support/stream_caller.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

namespace e2e {

namespace {

using Clock = std::chrono::steady_clock;

// Clamped at 0 because poll takes a negative timeout as no timeout at all.
int MsLeft(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

}  // namespace

StreamCaller::StreamCaller(int fd, pid_t pid) : fd_(fd), pid_(pid) {}

StreamCaller::~StreamCaller() {
  Close();
  // The test for a positive pid matters: kill with -1 would signal every process it may. waitpid
  // then reaps the client.
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
}

void StreamCaller::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

void StreamCaller::Types(const std::string& bytes) {
  std::size_t sent = 0;
  while (fd_ >= 0 && sent < bytes.size()) {
    // send may take part of the bytes, hence the loop; MSG_NOSIGNAL turns a closed peer into an
    // error here instead of a SIGPIPE that ends the test.
    const ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return;
    sent += static_cast<std::size_t>(n);
  }
}

// False means no new bytes, whether from a timeout or the end of the stream; closed_ tells the two
// apart.
bool StreamCaller::Pump(int ms) {
  if (fd_ < 0 || closed_) return false;
  pollfd p{fd_, POLLIN, 0};
  if (::poll(&p, 1, ms) <= 0) return false;
  char buf[4096];
  const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
  if (n <= 0) {
    closed_ = true;
    return false;
  }
  data_.append(buf, static_cast<std::size_t>(n));
  // A cursor question is answered as a UTF-8 terminal would after the
  // probe's one character: row 1, column 2.
  for (std::size_t at = data_.find("\x1b[6n", answered_); at != std::string::npos;
       at = data_.find("\x1b[6n", answered_)) {
    // Moving past the question's 4 bytes answers it once; one split between two reads is found
    // when its rest arrives.
    answered_ = at + 4;
    Types("\x1b[1;2R");
  }
  return true;
}

bool StreamCaller::WaitFor(const std::string& text, int ms, std::size_t from) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
  // Data already held is searched first, so text that came before a close still counts.
  while (data_.find(text, from) == std::string::npos) {
    if (closed_ || MsLeft(deadline) == 0) return false;
    Pump(MsLeft(deadline));
  }
  return true;
}

bool StreamCaller::WaitClosed(int ms) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
  while (!closed_ && MsLeft(deadline) > 0) Pump(MsLeft(deadline));
  return closed_;
}

int TcpConnect(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    if (fd >= 0) ::close(fd);
    return -1;
  }
  return fd;
}

int RloginConnect(int port, const std::string& clientUser, const std::string& serverUser,
                  const std::string& terminal) {
  const int fd = TcpConnect(port);
  if (fd < 0) return -1;
  // The leading zero byte is built by count, since a "\0" literal would convert to an empty
  // string.
  const std::string start = std::string(1, '\0') + clientUser + '\0' + serverUser + '\0' + terminal + '\0';
  ::send(fd, start.data(), start.size(), MSG_NOSIGNAL);
  return fd;
}

std::unique_ptr<StreamCaller> StartSshCaller(int port, const SshLogin& l) {
  int pair[2];
  // Close-on-exec keeps pair[0] out of the client, while the dup2 copies on 0 and 1 survive the
  // exec.
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return nullptr;
  const std::string script = std::string(DOOR_SOURCE_DIR) + "/tests/support/ssh_caller.py";
  std::vector<std::string> args{"/usr/bin/python3", script, std::to_string(port), l.user, l.auth, l.secret,
                                l.terminal, std::to_string(l.cols), std::to_string(l.rows),
                                std::to_string(l.resizeCols), std::to_string(l.resizeRows)};
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int log = ::open(l.logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (::dup2(pair[1], 0) != 0 || ::dup2(pair[1], 1) != 1 || log < 0 || ::dup2(log, 2) != 2) _exit(126);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    // _exit skips the exit handlers and buffered output inherited from the test.
    _exit(127);
  }
  ::close(pair[1]);
  if (pid < 0) {
    ::close(pair[0]);
    return nullptr;
  }
  return std::make_unique<StreamCaller>(pair[0], pid);
}

}  // namespace e2e
