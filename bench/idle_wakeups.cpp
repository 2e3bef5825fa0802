// Idle with a caller's line open: the door waiting for a key at the rumour
// entry beside the floor, a bare loop of poll() with a 55 ms timeout on the
// same kind of line, both at once. First a window without a tracer: context
// switches per second (each wake-up from a sleep is one) and processor time;
// then strace attached to both for a second window: system calls per second.
//   bench_idle_wakeups [seconds] [traced-seconds]    (defaults 20 and 10)
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "bench_support.h"

namespace {

// Both fields are running totals since the process began, so one sample means little alone; main
// subtracts an earlier one from a later one.
struct Sample {
  long long switches = 0;
  long long cpuNs = 0;
};

Sample Take(pid_t pid) { return {bench::ContextSwitches(pid), bench::CpuNs(pid)}; }

// Returns the list of names with their rates and stores the summed rate through total, which is
// reset first. With seconds at 10, 30 poll events give "poll 3.0" and add 3.0 to the total.
std::string PerSecond(const std::vector<e2e::SyscallEvent>& events, double seconds, double* total) {
  std::string out;
  *total = 0;
  for (const auto& [name, n] : e2e::CountByName(events)) {
    char item[96];
    // snprintf cuts an entry that would overrun item, which shortens the text but leaves the total
    // right.
    std::snprintf(item, sizeof item, "%s%s %.1f", out.empty() ? "" : ", ", name.c_str(), n / seconds);
    out += item;
    *total += n / seconds;
  }
  return out.empty() ? "none" : out;
}

}  // namespace

int main(int argc, char** argv) {
  const int seconds = bench::IntArg(argc, argv, 1, 20);
  const int traced = bench::IntArg(argc, argv, 2, 10);
  return bench::Main("bench_idle_wakeups", [&] {
    bench::EntryCall door;
    bench::LineChild floor({bench::BenchDir() + "/floor_poll_loop"});
    // Lets start-up work settle so that it does not count as idling.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));

    // These samples must come before strace attaches, since tracing stops the process at each
    // system call and would add switches of its own.
    const Sample door0 = Take(door.call.pid), floor0 = Take(floor.pid);
    auto start = bench::Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    // The measured time is the divisor because sleep_for may run longer than asked.
    const double waited = bench::Ms(bench::Clock::now() - start) / 1000.0;
    const Sample door1 = Take(door.call.pid), floor1 = Take(floor.pid);

    const std::string dir = bench::TempDir("idle");
    auto attach = [&](pid_t pid, const std::string& file) {
      // -ttt stamps each call in seconds since the epoch, so that window() can compare it with
      // from and to.
      return bench::Spawn({"strace", "-f", "-qq", "-ttt", "-o", dir + "/" + file, "-p", std::to_string(pid)}, "",
                          {}, -1);
    };
    pid_t doorTracer = attach(door.call.pid, "door.trace"), floorTracer = attach(floor.pid, "floor.trace");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // attached
    const double from = bench::EpochSeconds();
    std::this_thread::sleep_for(std::chrono::seconds(traced));
    const double to = bench::EpochSeconds();
    ::kill(doorTracer, SIGINT);
    ::kill(floorTracer, SIGINT);
    // Waiting for each strace to exit means its trace file is complete before window() reads it.
    bench::Reap(doorTracer);
    bench::Reap(floorTracer);
    // Drops the calls traced while strace was attaching or being stopped, which fall outside from
    // and to.
    auto window = [&](const std::string& file) {
      std::vector<e2e::SyscallEvent> kept;
      for (const e2e::SyscallEvent& e : e2e::ReadStraceFile(dir + "/" + file))
        if (e.time >= from && e.time <= to) kept.push_back(e);
      return kept;
    };
    double doorCalls = 0, floorCalls = 0;
    const std::string doorNames = PerSecond(window("door.trace"), to - from, &doorCalls);
    const std::string floorNames = PerSecond(window("floor.trace"), to - from, &floorCalls);
    std::filesystem::remove_all(dir);

    // Has to run before door.End(). The result only changes the label printed below; the figures
    // are reported either way.
    const bool stillWaiting = door.caller.Pump(0) && door.caller.Data().find("inactivity") == std::string::npos;
    door.End();
    floor.End();

    const double doorWakes = (door1.switches - door0.switches) / waited;
    // A 55 ms timeout allows about 18 wake-ups a second (1000 / 55).
    const double floorWakes = (floor1.switches - floor0.switches) / waited;
    std::printf("idle with the caller's line open (plain socket pair), %.1f s untraced, %d s traced, %s\n", waited,
                traced, bench::LoadAverage().c_str());
    // CPU share is nanoseconds to seconds, over the wait, times 100: 2,000,000 ns in 20 s is 0.01
    // %.
    std::printf("  door (%s): %.1f context switches/s, CPU %.4f %% of a core; system calls/s %.1f: %s\n",
                stillWaiting ? "still at the prompt" : "LEFT the prompt", doorWakes,
                100.0 * (door1.cpuNs - door0.cpuNs) / 1e9 / waited, doorCalls, doorNames.c_str());
    std::printf("  poll(line, 55 ms) loop: %.1f context switches/s, CPU %.4f %% of a core; system calls/s %.1f: %s\n",
                floorWakes, 100.0 * (floor1.cpuNs - floor0.cpuNs) / 1e9 / waited, floorCalls, floorNames.c_str());
    bench::TableLine("idle at the prompt, wake-ups/s", bench::Format("%.1f/s", doorWakes),
                     bench::Format("poll loop %.1f/s", floorWakes), doorWakes / floorWakes,
                     "at most 1/s (1/60 s stretch)");
    bench::TableLine("idle at the prompt, system calls/s", bench::Format("%.1f/s", doorCalls),
                     bench::Format("poll loop %.1f/s", floorCalls), doorCalls / floorCalls, "at most 1/s");
  });
}
