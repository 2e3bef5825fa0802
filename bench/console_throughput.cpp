// Bytes per second of a 1 MB ANSI text through the whole console path
// (Write -> 128-byte pieces -> AVATAR filter -> control-code filter -> the
// caller's port and the local renderer into screen memory, with one poll per
// piece), on the host serial driver over a socket pair with a reader
// thread as the caller; beside it the same bytes handed straight to the
// caller's port (SendString) and the floor, the same bytes in 4 KB write()s
// to a socket pair. Prints the rates and the ratios to the floor; the
// console path's aim is 0.10 of the floor (stretch 0.25).
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <string_view>
#include <thread>

#include "bench_support.h"
#include "bench_in_process.h"
#include "comm/key_input.h"
#include "door/door_hooks.h"
#include "driver_host.h"
#include "comm/door_console.h"
#include "comm/fossil_port.h"
#include "platform/fake/fake_host.h"

using namespace qova::rt;

namespace {

constexpr std::size_t kTextSize = 1 << 20;
constexpr int kRounds = 5;

// An ANSI screen file's worth of text: colours, cursor moves, line clears,
// CP437 box and shade characters, a clear now and then.
std::string AnsiText() {
  std::string s;
  for (int i = 0; s.size() < kTextSize; ++i) {
    if (i % 200 == 0) s += "\x1b[2J\x1b[H";
    s += "\x1b[1;3" + std::to_string(1 + i % 7) + ";4" + std::to_string(i % 8) + "m";
    s += "Rumour " + std::to_string(i) + ":\x1b[0m the quick brown fox \xb0\xb1\xb2\xdb jumps";
    if (i % 3 == 0) s += "\x1b[" + std::to_string(1 + i % 23) + ";" + std::to_string(1 + i % 60) + "H";
    s += " over the lazy dog \xc9\xcd\xcd\xbb\x1b[K\r\n";
  }
  s.resize(kTextSize);
  return s;
}

// The processor time this thread has used, in milliseconds.
double ThreadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1e6;
}

void StartDoorForAnsiCaller(platform::FakeHost& host) {
  bench::PrepareAnsiCaller(host);
  comm::SetHotKeysEnabled(true);
  OpenPort();
  InstallDoorConsole();
}

void Measure(platform::FakeHost& host, const std::string& text) {
  platform::InstallHost(&host);
  host.SetTimeLimitMs(24ull * 3600 * 1000);
  StartDoorForAnsiCaller(host);
  // The door writes texts of up to a line or two at a time; 255 bytes is
  // the longest text it has. The door's processor time (this thread's, the
  // caller's reader apart) is the mean of the rounds.
  const double cpuBefore = ThreadCpuMs();
  double consoleSeconds = bench::BestSeconds(host, kRounds, true, [&] {
    for (std::size_t at = 0; at < text.size(); at += PString::kCapacity)
      Write(std::string_view(text).substr(at, PString::kCapacity));
  });
  const double consoleCpuMs = (ThreadCpuMs() - cpuBefore) / kRounds;
  double portSeconds = bench::BestSeconds(host, kRounds, true, [&] {
    for (std::size_t at = 0; at < text.size(); at += PString::kCapacity)
      SendString(PString(std::string_view(text).substr(at, PString::kCapacity)));
  });
  platform::InstallHost(nullptr);
  const double floor = bench::KernelWriteFloor(text, kRounds);
  const double mb = static_cast<double>(text.size()) / (1 << 20);
  std::printf("socket pair: console path %7.2f MB/s, SendString %7.2f MB/s, 4 KB write()s %7.1f MB/s\n",
              mb / consoleSeconds, mb / portSeconds, floor / (1 << 20));
  std::printf("             console path processor time %.1f ms per 4 MB (mean of %d rounds), %s\n",
              consoleCpuMs * 4 / mb, kRounds, bench::LoadAverage().c_str());
  bench::TableLine("console path (Write, 1 MB ANSI text), socketpair", bench::Format("%.2f MB/s", mb / consoleSeconds),
                   bench::Format("4 KB write()s %.0f MB/s", floor / (1 << 20)),
                   static_cast<double>(text.size()) / consoleSeconds / floor, "0.10 (stretch 0.25)");
}

}  // namespace

int main() {
  auto root = std::filesystem::temp_directory_path() / ("console-bench-" + std::to_string(std::random_device{}()));
  std::string text = AnsiText();
  int sv[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, sv) == 0) {
    std::atomic<std::size_t> received{0};
    std::thread caller([&] {
      char buf[1 << 16];
      for (;;) {
        ssize_t r = read(sv[1], buf, sizeof buf);
        if (r <= 0) break;
        received += static_cast<std::size_t>(r);
      }
    });
    {
      benchhost::DriverHost host(root.string(), {"fd:" + std::to_string(sv[0])});
      Measure(host, text);
    }
    shutdown(sv[0], SHUT_WR);
    caller.join();
    close(sv[0]);
    close(sv[1]);
    std::printf("             (%zu bytes read by the caller in all rounds)\n", received.load());
  }
  std::filesystem::remove_all(root);
  return 0;
}
