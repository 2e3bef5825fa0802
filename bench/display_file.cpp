// Bytes per second of a 1 MB text file shown with DisplayFile to an ANSI
// caller, without paging and with paging (the line and column count runs
// over every byte; the screen length is too long for a pause to come),
// against the same bytes written to the console in 128-byte writes with the
// same stop keys set (the console then polls the keys once per byte, the
// larger part of either cost). All on the test host, whose serial driver
// only records the bytes, so the ratios are the cost of the display's own
// work (file reads in 128-byte blocks, the count, the abort check between
// blocks) over the console path it feeds. Prints the rates and the ratios;
// the aim is a ratio of at least 0.8 for each.
//
// Then the display without paging to a caller on a socket pair (the host's
// serial driver, a reader thread as the caller), against the floor of that
// line: the bytes the caller got, written by the kernel in 4 KB write()s.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>

#include "comm/door_console.h"
#include "comm/fossil_port.h"
#include "core/door_state.h"
#include "door/door_hooks.h"
#include "driver_host.h"
#include "platform/fake/fake_host.h"
#include "services/display_file.h"
#include "socket_caller.h"

namespace {

constexpr std::size_t kTextSize = 4 << 20;
constexpr int kRounds = 5;

// A text file's worth of lines with colour codes and CP437 lines.
std::string FileText() {
  std::string s;
  for (int i = 0; s.size() < kTextSize; ++i) {
    s += "`F" + std::to_string(1 + i % 15) + ":Bulletin " + std::to_string(i) + "`F7: the quick brown fox ";
    s += "\xc4\xc4\xc4 jumps over the lazy dog \xb0\xb1\xb2\r\n";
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
  door.exitInfo.Set(exitinfo::screenLength, 1000);
  host.ConnectCaller(0);
  InstallDoorConsole();
}

template <typename F>
double BestSeconds(platform::FakeHost& host, F f) {
  double best = 1e9;
  for (int round = 0; round < kRounds; ++round) {
    host.ClearSent();
    auto start = std::chrono::steady_clock::now();
    f();
    std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    best = std::min(best, took.count());
  }
  return best;
}

}  // namespace

int main() {
  auto root = std::filesystem::temp_directory_path() / ("display-bench-" + std::to_string(std::random_device{}()));
  std::filesystem::create_directories(root);
  const std::string text = FileText();
  std::ofstream(root / "BULLETIN.ASC", std::ios::binary) << text;
  double unpaged, paged, console;
  std::size_t sent = 0;
  std::string callerBytes;
  {
    platform::FakeHost host(root.string());
    platform::InstallHost(&host);
    host.SetTimeLimitMs(24ull * 3600 * 1000);
    StartDoorForAnsiCaller(host);
    unpaged = BestSeconds(host, [] { DisplayFile(PString("BULLETIN"), PString("sS"), false); });
    sent = host.Sent().size();
    callerBytes.assign(host.Sent().begin(), host.Sent().end());
    paged = BestSeconds(host, [] { DisplayFile(PString("BULLETIN"), PString("sS"), true); });
    console = BestSeconds(host, [&] {
      SetAbortKeys(PString("sS"));
      for (std::size_t at = 0; at < text.size(); at += 128) Write(std::string_view(text).substr(at, 128));
      SetAbortKeys(PString());
    });
    platform::InstallHost(nullptr);
  }
  double line = 0;
  std::size_t lineBytes = 0;
  for (int round = 0; round < kRounds; ++round) {
    benchhost::SocketCaller caller;
    if (!caller.Open()) break;
    benchhost::DriverHost host(root.string(), {"fd:" + std::to_string(caller.DoorFd())});
    platform::InstallHost(&host);
    host.SetTimeLimitMs(24ull * 3600 * 1000);
    StartDoorForAnsiCaller(host);
    OpenPort();
    auto start = std::chrono::steady_clock::now();
    DisplayFile(PString("BULLETIN"), PString("sS"), false);
    caller.WaitFor(callerBytes.size());
    std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    line = round == 0 ? took.count() : std::min(line, took.count());
    lineBytes = caller.Received();
    ClosePort();
    platform::InstallHost(nullptr);
  }
  const double floor = benchhost::RawFloorSeconds(callerBytes, kRounds);
  std::filesystem::remove_all(root);

  double mb = static_cast<double>(text.size()) / (1 << 20);
  std::printf("display, no paging: %8.2f MB/s (%zu bytes reached the caller)\n", mb / unpaged, sent);
  std::printf("display, paging:    %8.2f MB/s\n", mb / paged);
  std::printf("console writes:     %8.2f MB/s\n", mb / console);
  std::printf("ratios:             %8.3f no paging, %.3f paging (aim: at least 0.8)\n", console / unpaged,
              console / paged);
  const double lineMb = static_cast<double>(callerBytes.size()) / (1 << 20);
  if (line > 0 && floor > 0) {
    std::printf("socket pair:        %8.2f MB/s display, no paging (%zu bytes read by the caller)\n", lineMb / line,
                lineBytes);
    std::printf("raw floor:          %8.2f MB/s (4 KB write()s of the same bytes to a socket pair)\n",
                lineMb / floor);
    std::printf("ratio to the floor: %8.3f (aim: at least 0.10)\n", floor / line);
  }
  return 0;
}
