// A caller on a socket pair for in-process benchmarks: a thread reads
// everything the door's side writes and counts it.
#pragma once

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <string>
#include <thread>

namespace benchhost {

class SocketCaller {
 public:
  SocketCaller() {
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds_) != 0) return;
    reader_ = std::thread([this] {
      char buf[1 << 16];
      for (;;) {
        ssize_t r = read(fds_[1], buf, sizeof buf);
        if (r <= 0) break;
        received_ += static_cast<std::size_t>(r);
      }
    });
  }
  ~SocketCaller() {
    if (fds_[0] < 0) return;
    shutdown(fds_[0], SHUT_WR);
    reader_.join();
    close(fds_[0]);
    close(fds_[1]);
  }
  SocketCaller(const SocketCaller&) = delete;
  SocketCaller& operator=(const SocketCaller&) = delete;

  bool Open() const { return fds_[0] >= 0; }
  int DoorFd() const { return fds_[0]; }
  std::size_t Received() const { return received_.load(); }
  // Waits until the caller has read `total` bytes in all.
  void WaitFor(std::size_t total) const {
    while (received_.load() < total) std::this_thread::yield();
  }

 private:
  int fds_[2] = {-1, -1};
  std::atomic<std::size_t> received_{0};
  std::thread reader_;
};

}  // namespace benchhost
