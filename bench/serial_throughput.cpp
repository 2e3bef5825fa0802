// How fast the door's output reaches a caller: SendString on the door side
// (carrier asked before every character, as the port layer does), through
// the host serial driver and a socket, to a caller's end that reads in a
// thread. Reports bytes per second and write system calls per 4 KB, for a
// plain line and for one with the telnet and utf8 options, each beside the
// floor (the same bytes in 4 KB write()s to a socket pair, this process);
// then the processor time the door uses while it waits for a caller who
// has stopped reading.
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "comm/fossil_port.h"
#include "core/call_facts.h"
#include "door/door_hooks.h"
#include "bench_support.h"
#include "driver_host.h"

using namespace qova::rt;

namespace {

void Run(const char* label, const std::string& options, std::size_t totalBytes) {
  int sv[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, sv) != 0) return;
  const double floor = bench::KernelWriteFloor(std::string(totalBytes, 'A'));
  std::string root = (std::filesystem::temp_directory_path() / "bench-serial").string();
  benchhost::DriverHost host(root, {"fd:" + std::to_string(sv[0]) + options});
  platform::InstallHost(&host);
  ResetDoor();
  SetPort(0);
  OpenPort();

  std::atomic<std::size_t> received{0};
  std::thread reader([&] {
    char buf[1 << 16];
    for (;;) {
      ssize_t r = read(sv[1], buf, sizeof buf);
      if (r <= 0) break;
      received += static_cast<std::size_t>(r);
    }
  });

  // A screenful of typical door text: ASCII with some box-drawing glyphs.
  PString line;
  for (int i = 0; i < 255; ++i) line.push_back(static_cast<uint8_t>(i % 16 == 15 ? 0xC4 : 'A' + i % 26));
  std::size_t rounds = totalBytes / line.size();

  uint64_t writesBefore = host.driver.Counters().writeCalls;
  uint64_t bytesBefore = host.driver.Counters().bytesWritten;
  auto start = std::chrono::steady_clock::now();
  for (std::size_t i = 0; i < rounds; ++i) SendString(line);
  WaitOutputSent();
  auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  uint64_t writes = host.driver.Counters().writeCalls - writesBefore;
  uint64_t lineBytes = host.driver.Counters().bytesWritten - bytesBefore;

  ClosePort();
  shutdown(sv[0], SHUT_WR);
  reader.join();
  close(sv[0]);
  close(sv[1]);
  platform::InstallHost(nullptr);

  double doorBytes = static_cast<double>(rounds * line.size());
  std::printf("%-22s %8.1f MB/s of door text  %6.3f write calls per 4 KB on the line  (%llu bytes on the line, %zu read by the caller); 4 KB write()s %.0f MB/s\n",
              label, doorBytes / seconds / 1e6, static_cast<double>(writes) * 4096.0 / static_cast<double>(lineBytes),
              static_cast<unsigned long long>(lineBytes), received.load(), floor / 1e6);
  bench::TableLine(std::string("port layer SendString, socketpair, ") + label,
                   bench::Format("%.1f MB/s", doorBytes / seconds / 1e6),
                   bench::Format("4 KB write()s %.0f MB/s", floor / 1e6), doorBytes / seconds / floor, "—");
}

double ThreadCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// A caller who stops reading for a while: how much processor time the door
// burns while it waits for its output to drain, once through WaitOutputSent
// and once in a bare loop of status reads (as text display waits).
void Waiting(double seconds) {
  int sv[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, sv) != 0) return;
  std::string root = (std::filesystem::temp_directory_path() / "bench-serial").string();
  benchhost::DriverHost host(root, {"fd:" + std::to_string(sv[0])});
  platform::InstallHost(&host);
  ResetDoor();
  SetPort(0);
  OpenPort();
  for (int round = 0; round < 2; ++round) {
    std::atomic<bool> reading{false};
    std::thread reader([&] {
      std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
      reading = true;
      char buf[1 << 16];
      // Read until the door's marker byte arrives.
      for (;;) {
        ssize_t r = read(sv[1], buf, sizeof buf);
        if (r <= 0 || buf[r - 1] == '!') break;
      }
    });
    PString chunk(200, 'w');
    while (!reading && (host.driver.Counters().bytesWritten < (4u << 20))) {
      SendString(chunk);
      if (!(PortStatus() & platform::kStatusCarrier)) break;
      // Stop filling once the kernel no longer takes more.
      uint64_t before = host.driver.Counters().bytesWritten;
      host.driver.Pump();
      if (host.driver.Counters().bytesWritten == before) break;
    }
    SendChar('!');
    double cpu0 = ThreadCpuSeconds();
    auto t0 = std::chrono::steady_clock::now();
    if (round == 0) {
      WaitOutputSent();
    } else {
      constexpr uint16_t kMask = platform::kStatusTxEmpty | platform::kStatusCarrier;
      while ((PortStatus() & kMask) == platform::kStatusCarrier) {
      }
    }
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    double cpu = ThreadCpuSeconds() - cpu0;
    reader.join();
    std::printf("%-22s waited %.2f s for a caller who stopped reading: %.4f CPU s used (%.2f %% of one CPU)\n",
                round == 0 ? "WaitOutputSent" : "bare status loop", wall, cpu, 100.0 * cpu / wall);
  }
  ClosePort();
  close(sv[0]);
  close(sv[1]);
  platform::InstallHost(nullptr);
}

}  // namespace

int main() {
  const std::size_t kTotal = 256u << 20;
  Run("plain", "", kTotal);
  Run("telnet,utf8", ",telnet,utf8", kTotal / 4);
  Waiting(2.0);
  std::filesystem::remove_all(std::filesystem::temp_directory_path() / "bench-serial");
  return 0;
}
