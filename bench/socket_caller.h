// A caller on a socket pair for benchmarks: a thread reads everything the
// door's side writes and counts it, and the floor such a line allows, the
// same bytes written by the kernel in 4 KB write()s.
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

// Seconds of the best of `rounds` runs of writing `bytes` to a fresh caller
// in 4 KB write()s, each run ending when the caller has read them all.
inline double RawFloorSeconds(const std::string& bytes, int rounds) {
  double best = 1e9;
  for (int round = 0; round < rounds; ++round) {
    SocketCaller caller;
    if (!caller.Open()) return 0;
    auto start = std::chrono::steady_clock::now();
    for (std::size_t at = 0; at < bytes.size();) {
      std::size_t n = std::min<std::size_t>(4096, bytes.size() - at);
      ssize_t w = write(caller.DoorFd(), bytes.data() + at, n);
      if (w <= 0) return 0;
      at += static_cast<std::size_t>(w);
    }
    caller.WaitFor(bytes.size());
    std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    best = std::min(best, took.count());
  }
  return best;
}

}  // namespace benchhost
