// Exec to first byte on the line: the time from the fork of a door started
// as a BBS starts it (headless, a plain socket pair on descriptor 3, its
// tree made beforehand) to the first byte reaching the caller, beside the
// floor, a C program that writes one byte on its line and exits, started
// the same way. Rounds alternate door and floor.
//   bench_exec_first_byte [rounds]    (default 21)
#include <unistd.h>

#include <cstdio>
#include <stdexcept>
#include <vector>

#include "bench_support.h"

namespace {

double DoorOnce() {
  bench::CallOptions plain;
  plain.telnet = false;
  bench::DirectCall call(plain);
  bench::Caller caller(call.callerFd, false);
  if (!caller.Pump(5000) || caller.LineBytes() == 0)
    throw std::runtime_error("the door sent nothing");
  const double ms = bench::Ms(caller.FirstByte() - call.started);
  caller.Close();
  bench::Reap(call.pid);
  return ms;
}

double FloorOnce() {
  auto [childEnd, callerEnd] = bench::SocketPair();
  auto started = bench::Clock::now();
  pid_t pid = bench::Spawn({bench::BenchDir() + "/floor_one_byte"}, "", {}, childEnd);
  ::close(childEnd);
  bench::Caller caller(callerEnd, false);
  if (!caller.Pump(5000) || caller.LineBytes() == 0) throw std::runtime_error("the floor sent nothing");
  const double ms = bench::Ms(caller.FirstByte() - started);
  bench::Reap(pid);
  return ms;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = bench::IntArg(argc, argv, 1, 21);
  return bench::Main("bench_exec_first_byte", [&] {
    std::vector<double> door, floor;
    for (int i = 0; i < rounds; ++i) {
      door.push_back(DoorOnce());
      floor.push_back(FloorOnce());
    }
    const double d = bench::Median(door), f = bench::Median(floor);
    std::printf("exec to first byte on a socket pair, %d rounds, %s\n", rounds, bench::LoadAverage().c_str());
    std::printf("  door:  median %.3f ms (min %.3f, max %.3f)\n", d, bench::Percentile(door, 0), bench::Percentile(door, 1));
    std::printf("  floor: median %.3f ms (min %.3f, max %.3f)\n", f, bench::Percentile(floor, 0),
                bench::Percentile(floor, 1));
    bench::TableLine("exec to first byte on the line", bench::Format("%.2f ms", d),
                     bench::Format("C one-byte program %.2f ms", f), d / f, "1.5");
  });
}
