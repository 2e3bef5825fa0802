// The title screen through door-node: the time from a caller's connect on
// loopback to the last byte of the title screen (door-node's work for the
// call and the door's start-up included), ANSI, AVATAR and plain callers;
// beside the floor, a server that accepts, forks and execs `cat` of the
// same bytes (floor_cat_server), connect to last byte the same way.
//   bench_title_node [calls]    (default 11 per mode)
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>

#include "bench_support.h"

namespace {

using bench::Clock;

struct Title {
  double ms = 0;
  std::string raw;  // the bytes on the line
  std::size_t data = 0;
};

// One call up to the title screen's last byte: connect, read until the
// entry prompt has come and the line has gone quiet.
Title OneTitle(int port) {
  auto start = Clock::now();
  bench::Caller caller(bench::Connect(port));
  if (!caller.WaitFor("Enter Rumour")) throw std::runtime_error("no title screen");
  caller.WaitQuiet(300);
  return {bench::Ms(caller.LastByte() - start), caller.Raw(), caller.Data().size()};
}

// The floor server on a free port, showing file; returns its pid.
pid_t FloorServer(const std::string& file, int* port, const std::string& out) {
  *port = bench::FreePort();
  pid_t pid = bench::Spawn({bench::BenchDir() + "/floor_cat_server", std::to_string(*port), file}, "", {}, -1, out);
  for (int i = 0; i < 250; ++i) {
    std::ifstream in(out);
    std::string word;
    if (in >> word && word == "listening") return pid;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  throw std::runtime_error("floor_cat_server did not start");
}

double FloorOnce(int port, std::size_t* bytes) {
  auto start = Clock::now();
  bench::Caller caller(bench::Connect(port), false);
  caller.WaitClosed();
  *bytes = caller.LineBytes();
  return bench::Ms(caller.LastByte() - start);
}

}  // namespace

int main(int argc, char** argv) {
  ::signal(SIGPIPE, SIG_IGN);
  const int calls = argc > 1 ? std::atoi(argv[1]) : 11;
  try {
    std::printf("title screen through door-node (telnet on loopback), median of %d calls each, %s\n", calls,
                bench::LoadAverage().c_str());
    struct Mode {
      const char* name;
      std::vector<std::string> options;
    };
    for (const Mode& mode : {Mode{"ANSI", {}}, Mode{"AVATAR", {"--avatar"}}, Mode{"plain", {"--plain"}}}) {
      std::vector<double> door, floor;
      Title last;
      {
        bench::Node node(mode.options);
        for (int i = 0; i < calls; ++i) {
          last = OneTitle(node.Port());
          door.push_back(last.ms);
          node.WaitEnded(i + 1);  // the caller hung up: the node is free again
        }
      }
      const std::string dir = bench::TempDir("title-floor");
      std::ofstream(dir + "/title", std::ios::binary) << last.raw;
      int port = 0;
      pid_t server = FloorServer(dir + "/title", &port, dir + "/server.out");
      std::size_t catBytes = 0;
      for (int i = 0; i < calls; ++i) floor.push_back(FloorOnce(port, &catBytes));
      ::kill(server, SIGTERM);
      bench::Reap(server);
      std::filesystem::remove_all(dir);
      const double d = bench::Median(door), f = bench::Median(floor);
      std::printf("  %-6s %5zu bytes on the line (%zu data): connect to last byte %6.2f ms (min %.2f, max %.2f);"
                  " accept+fork+exec cat of the same %zu bytes %5.2f ms (min %.2f)\n",
                  mode.name, last.raw.size(), last.data, d, bench::Percentile(door, 0), bench::Percentile(door, 1),
                  catBytes, f, bench::Percentile(floor, 0));
      if (std::string(mode.name) == "ANSI")
        bench::TableLine("title screen through door-node, connect to last byte (ANSI)", bench::Format("%.2f ms", d),
                         bench::Format("accept+fork+exec cat %.2f ms", f), d / f, "1.5");
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_title_node: %s\n", e.what());
    return 1;
  }
  return 0;
}
