// How much processor the door uses while it waits for a key: runs the
// door's wait loop (key check, then the time-slice release) on the Linux
// host for N seconds (default 10) and reports CPU seconds per minute of
// waiting; then the floor, a bare loop of poll(NULL, 0, 55) for the same
// time, and the ratio. Headless unless DOOR_LOCAL is set otherwise.
//
//   bench_idle_cpu [seconds]
#include <poll.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "bench_support.h"
#include "platform/linux/linux_host.h"

using namespace qova::rt;

namespace {
double CpuSeconds() {
  struct rusage ru;
  getrusage(RUSAGE_SELF, &ru);
  return ru.ru_utime.tv_sec + ru.ru_stime.tv_sec + (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}
}  // namespace

int main(int argc, char** argv) {
  double seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
  if (seconds <= 0) seconds = 10.0;
  setenv("DOOR_LOCAL", "none", 0);
  auto host = platform::MakeLinuxHost();

  using Clock = std::chrono::steady_clock;
  double cpuBefore = CpuSeconds();
  auto start = Clock::now();
  long releases = 0, keys = 0;
  while (std::chrono::duration<double>(Clock::now() - start).count() < seconds && !host->Clock().StopRequested()) {
    if (host->Console().LocalKeyPressed()) {
      host->Console().LocalReadKey();
      ++keys;
      continue;
    }
    host->Clock().Ticks();  // the watchdog reads the clock on every poll
    host->Clock().ReleaseTimeSlice();
    ++releases;
  }
  double wall = std::chrono::duration<double>(Clock::now() - start).count();
  double cpu = CpuSeconds() - cpuBefore;
  std::printf("waited %.1f s (%s): %ld time-slice releases, %ld keys, %.4f CPU s used\n", wall,
              host->Console().HasSysopTerminal() ? "sysop terminal" : "headless", releases, keys, cpu);
  std::printf("CPU seconds per minute of waiting: %.4f\n", cpu * 60.0 / wall);

  const double floorBefore = CpuSeconds();
  auto floorStart = Clock::now();
  long polls = 0;
  while (std::chrono::duration<double>(Clock::now() - floorStart).count() < seconds) {
    ::poll(nullptr, 0, 55);
    ++polls;
  }
  const double floorWall = std::chrono::duration<double>(Clock::now() - floorStart).count();
  const double floorCpu = CpuSeconds() - floorBefore;
  std::printf("poll(NULL, 0, 55) loop: %ld polls in %.1f s, %.4f CPU s per minute\n", polls, floorWall,
              floorCpu * 60.0 / floorWall);
  bench::TableLine("the door's wait loop in process (Linux host), CPU s per minute",
                   bench::Format("%.4f", cpu * 60.0 / wall), bench::Format("poll loop %.4f", floorCpu * 60.0 / floorWall),
                   (cpu / wall) / (floorCpu / floorWall), "—");
  return 0;
}
