// Bytes per second of a 1 MB ANSI text through the whole console path
// (Write -> 128-byte pieces -> AVATAR filter -> control-code filter -> the
// caller's port and the local renderer into screen memory, with one poll per
// piece), against the same bytes handed straight to the caller's port
// (SendString, the raw transport). Two lines:
// - the test host, whose serial driver only records the bytes: the ratio is
//   the cost of the door's own per-byte work;
// - the host serial driver on a socket pair, a reader thread as the caller.
// Prints both rates and their ratio for each; the aim is a ratio of at least
// 0.25. Last, the floor of the socket pair: the same bytes written by the
// kernel in 4 KB write()s, and the console path's ratio to it.
#include <sys/socket.h>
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

#include "door/door_hooks.h"
#include "driver_host.h"
#include "comm/door_console.h"
#include "comm/fossil_port.h"
#include "core/door_state.h"
#include "platform/fake/fake_host.h"
#include "socket_caller.h"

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

void StartDoorForAnsiCaller(platform::FakeHost& host) {
  ResetDoor();
  door.doorStarted = true;
  door.localOnly = false;
  door.ansi = true;
  door.port.fossilPort = 0;
  door.exitInfo.Set(exitinfo::statusLine, 10);
  door.exitInfo.Set(exitinfo::timeLimit, 600);
  door.keys.hotKeysEnabled = true;
  host.ConnectCaller(0);
  OpenPort();
  InstallDoorConsole();
}

// Seconds of the best of kRounds runs of f (each ends when the line has
// taken every byte).
template <typename F>
double BestSeconds(platform::FakeHost& host, F f) {
  double best = 1e9;
  for (int round = 0; round < kRounds; ++round) {
    host.ClearSent();
    auto start = std::chrono::steady_clock::now();
    f();
    WaitOutputSent();
    std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    best = std::min(best, took.count());
  }
  return best;
}

// The console path's seconds of the last Measure.
double lastConsoleSeconds = 0;

void Measure(const char* label, platform::FakeHost& host, const std::string& text) {
  platform::InstallHost(&host);
  host.SetTimeLimitMs(24ull * 3600 * 1000);
  StartDoorForAnsiCaller(host);
  // The door writes texts of up to a line or two at a time; 255 bytes is
  // the longest text it has.
  double consoleSeconds = BestSeconds(host, [&] {
    for (std::size_t at = 0; at < text.size(); at += PString::kCapacity)
      Write(std::string_view(text).substr(at, PString::kCapacity));
  });
  double rawSeconds = BestSeconds(host, [&] {
    for (std::size_t at = 0; at < text.size(); at += PString::kCapacity)
      SendString(PString(std::string_view(text).substr(at, PString::kCapacity)));
  });
  platform::InstallHost(nullptr);
  lastConsoleSeconds = consoleSeconds;
  double mb = static_cast<double>(text.size()) / (1 << 20);
  std::printf("%-14s console path %7.2f MB/s, raw transport %7.2f MB/s, ratio %.3f (aim: at least 0.25)\n", label,
              mb / consoleSeconds, mb / rawSeconds, rawSeconds / consoleSeconds);
}

}  // namespace

int main() {
  auto root = std::filesystem::temp_directory_path() / ("console-bench-" + std::to_string(std::random_device{}()));
  std::string text = AnsiText();
  {
    platform::FakeHost host(root.string());
    Measure("test host:", host, text);
    std::printf("               (%zu bytes reached the caller in the last round)\n", host.Sent().size());
  }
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
      Measure("socket pair:", host, text);
    }
    shutdown(sv[0], SHUT_WR);
    caller.join();
    close(sv[0]);
    close(sv[1]);
    std::printf("               (%zu bytes read by the caller in all rounds)\n", received.load());
    const double floor = benchhost::RawFloorSeconds(text, kRounds);
    if (floor > 0) {
      std::printf("raw floor:     %7.2f MB/s (4 KB write()s of the same bytes to a socket pair), console path ratio %.3f\n",
                  static_cast<double>(text.size()) / (1 << 20) / floor, floor / lastConsoleSeconds);
    }
  }
  std::filesystem::remove_all(root);
  return 0;
}
