// Exec to first byte on the line: the time from the fork of a door started
// as a BBS starts it (headless, a plain socket pair on descriptor 3, its
// tree made beforehand) to the first byte reaching the caller, beside the
// floor, a C program that writes one byte on its line and exits, started
// the same way: once linked with the shared C library (dynamic), once as a
// static position-independent program as the door is (static). Rounds
// alternate door and the two floors. Each also gives its page faults
// (minor and major, from the child's resource use).
//   bench_exec_first_byte [rounds]    (default 21)
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>
#include <vector>

#include "bench_support.h"

namespace {

struct Start {
  double ms = 0;
  double faults = 0;
};

double Faults(const rusage& usage) { return static_cast<double>(usage.ru_minflt + usage.ru_majflt); }

Start DoorOnce() {
  bench::CallOptions plain;
  plain.telnet = false;
  bench::DirectCall call(plain);
  bench::Caller caller(call.callerFd, false);
  if (!caller.Pump(5000) || caller.LineBytes() == 0)
    throw std::runtime_error("the door sent nothing");
  const double ms = bench::Ms(caller.FirstByte() - call.started);
  caller.Close();
  rusage usage{};
  bench::Reap(call.pid, &usage);
  return {ms, Faults(usage)};
}

Start FloorOnce(const char* program) {
  auto [childEnd, callerEnd] = bench::SocketPair();
  auto started = bench::Clock::now();
  pid_t pid = bench::Spawn({bench::BenchDir() + "/" + program}, "", {}, childEnd);
  ::close(childEnd);
  bench::Caller caller(callerEnd, false);
  if (!caller.Pump(5000) || caller.LineBytes() == 0) throw std::runtime_error("the floor sent nothing");
  const double ms = bench::Ms(caller.FirstByte() - started);
  rusage usage{};
  bench::Reap(pid, &usage);
  return {ms, Faults(usage)};
}

// Median time and page faults of a series of starts, printed as a line.
struct Series {
  std::vector<double> ms, faults;
  void Add(const Start& s) {
    ms.push_back(s.ms);
    faults.push_back(s.faults);
  }
  double Ms() const { return bench::Median(ms); }
  double Faults() const { return bench::Median(faults); }
  void Print(const char* name) const {
    std::printf("  %-22s median %.3f ms (min %.3f, max %.3f), page faults %.0f\n", name, Ms(),
                bench::Percentile(ms, 0), bench::Percentile(ms, 1), Faults());
  }
};

}  // namespace

int main(int argc, char** argv) {
  const int rounds = bench::IntArg(argc, argv, 1, 21);
  return bench::Main("bench_exec_first_byte", [&] {
    Series door, dynamicFloor, staticFloor;
    for (int i = 0; i < rounds; ++i) {
      door.Add(DoorOnce());
      dynamicFloor.Add(FloorOnce("floor_one_byte"));
      staticFloor.Add(FloorOnce("floor_one_byte_static"));
    }
    std::printf("exec to first byte on a socket pair, %d rounds, %s\n", rounds, bench::LoadAverage().c_str());
    door.Print("door (static):");
    staticFloor.Print("floor, static:");
    dynamicFloor.Print("floor, dynamic:");
    const double d = door.Ms();
    bench::TableLine("exec to first byte on the line, static floor", bench::Format("%.2f ms", d),
                     bench::Format("static C one-byte program %.2f ms", staticFloor.Ms()), d / staticFloor.Ms(), "1.3");
    bench::TableLine("exec to first byte on the line, dynamic floor", bench::Format("%.2f ms", d),
                     bench::Format("dynamic C one-byte program %.2f ms", dynamicFloor.Ms()), d / dynamicFloor.Ms(),
                     "1.5");
    bench::TableLine("page faults of a start, fork to exit (the door hung up after its first byte), static floor", bench::Format("%.0f", door.Faults()),
                     bench::Format("static C one-byte program %.0f", staticFloor.Faults()),
                     door.Faults() / staticFloor.Faults(), "1.5");
  });
}
