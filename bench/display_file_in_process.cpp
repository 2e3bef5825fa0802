// In process, piece by piece: bytes per second of a 1 MB text file shown
// with DisplayFile to an ANSI caller, without paging and with paging (the line and column count runs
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
// Two files: the bulletin above, heavy with the door's colour codes, and a
// sysop's ANSI screen (mostly plain text and CP437 box lines, a few ANSI
// colour sequences a line). With the argument "socket" only the socket pair
// figures are taken (for a profile of that path alone).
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
#include "core/call_facts.h"
#include "door/door_hooks.h"
#include "driver_host.h"
#include "platform/fake/fake_host.h"
#include "services/display_file.h"
#include "bench_support.h"
#include "bench_in_process.h"
#include "socket_caller.h"

using namespace qova::rt;

namespace {

constexpr std::size_t kTextSize = 4 << 20;
constexpr int kRounds = 5;

void StartDoorForAnsiCaller(platform::FakeHost& host) {
  bench::PrepareAnsiCaller(host);
  door.exitInfo.Set(exitinfo::screenLength, 1000);
  InstallDoorConsole();
}

struct SocketFigures {
  double seconds = 0;       // the best display to a caller on a socket pair
  double floorSeconds = 0;  // the best 4 KB write()s of the same bytes
  std::size_t bytes = 0;    // what the caller read
};

// What the caller gets when `name` is shown without paging (on the test
// host, whose driver records the bytes).
std::string CallerBytes(const std::string& root, const char* name) {
  platform::FakeHost host(root);
  platform::InstallHost(&host);
  host.SetTimeLimitMs(24ull * 3600 * 1000);
  StartDoorForAnsiCaller(host);
  DisplayFile(PString(name), PString("sS"), false);
  std::string bytes(host.Sent().begin(), host.Sent().end());
  platform::InstallHost(nullptr);
  return bytes;
}

// DisplayFile of `name` without paging to a caller on a socket pair, the best
// of kRounds, beside the floor of the bytes the caller gets.
SocketFigures OnSocketPair(const std::string& root, const char* name) {
  SocketFigures f;
  const std::string callerBytes = CallerBytes(root, name);
  for (int round = 0; round < kRounds; ++round) {
    benchhost::SocketCaller caller;
    if (!caller.Open()) return {};
    benchhost::DriverHost host(root, {"fd:" + std::to_string(caller.DoorFd())});
    platform::InstallHost(&host);
    host.SetTimeLimitMs(24ull * 3600 * 1000);
    StartDoorForAnsiCaller(host);
    OpenPort();
    auto start = std::chrono::steady_clock::now();
    DisplayFile(PString(name), PString("sS"), false);
    caller.WaitFor(callerBytes.size());
    std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    f.seconds = round == 0 ? took.count() : std::min(f.seconds, took.count());
    f.bytes = caller.Received();
    ClosePort();
    platform::InstallHost(nullptr);
  }
  f.floorSeconds = static_cast<double>(callerBytes.size()) / bench::KernelWriteFloor(callerBytes, kRounds);
  return f;
}

void Report(const char* what, const SocketFigures& f) {
  if (f.seconds <= 0 || f.floorSeconds <= 0) return;
  const double mb = static_cast<double>(f.bytes) / (1 << 20);
  std::printf("socket pair, %-12s %8.2f MB/s display, no paging (%zu bytes read by the caller)\n",
              (std::string(what) + ":").c_str(), mb / f.seconds, f.bytes);
  std::printf("  raw floor:              %8.2f MB/s (4 KB write()s of the same bytes to a socket pair)\n",
              mb / f.floorSeconds);
  std::printf("  ratio to the floor:     %8.3f (aim: at least 0.10)\n", f.floorSeconds / f.seconds);
}

}  // namespace

int main(int argc, char** argv) {
  const bool socketOnly = argc > 1 && std::string_view(argv[1]) == "socket";
  auto root = std::filesystem::temp_directory_path() / ("display-bench-" + std::to_string(std::random_device{}()));
  std::filesystem::create_directories(root);
  const std::string text = bench::BulletinText(kTextSize);
  std::ofstream(root / "BULLETIN.ASC", std::ios::binary) << text;
  double unpaged = 0, paged = 0, console = 0;
  std::size_t sent = 0;
  if (!socketOnly) {
    platform::FakeHost host(root.string());
    platform::InstallHost(&host);
    host.SetTimeLimitMs(24ull * 3600 * 1000);
    StartDoorForAnsiCaller(host);
    unpaged = bench::BestSeconds(host, kRounds, false, [] { DisplayFile(PString("BULLETIN"), PString("sS"), false); });
    sent = host.Sent().size();
    paged = bench::BestSeconds(host, kRounds, false, [] { DisplayFile(PString("BULLETIN"), PString("sS"), true); });
    console = bench::BestSeconds(host, kRounds, false, [&] {
      SetAbortKeys(PString("sS"));
      for (std::size_t at = 0; at < text.size(); at += 128) Write(std::string_view(text).substr(at, 128));
      SetAbortKeys(PString());
    });
    platform::InstallHost(nullptr);
  }
  const SocketFigures bulletin = OnSocketPair(root.string(), "BULLETIN");
  std::ofstream(root / "NEWS.ANS", std::ios::binary) << bench::AnsiScreenText(kTextSize);
  const SocketFigures news = OnSocketPair(root.string(), "NEWS");
  std::filesystem::remove_all(root);

  double mb = static_cast<double>(text.size()) / (1 << 20);
  if (!socketOnly) {
    std::printf("display, no paging: %8.2f MB/s (%zu bytes reached the caller)\n", mb / unpaged, sent);
    std::printf("display, paging:    %8.2f MB/s\n", mb / paged);
    std::printf("console writes:     %8.2f MB/s\n", mb / console);
    std::printf("ratios:             %8.3f no paging, %.3f paging (aim: at least 0.8)\n", console / unpaged,
                console / paged);
  }
  Report("codes", bulletin);
  Report("ANSI screen", news);
  return 0;
}
