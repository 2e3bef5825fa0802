// System calls per key echoed: strace -f over the door while keys are typed
// into the rumour entry one at a time (each waits for its echo), on a plain
// socket pair; the calls entered between the first key and the last echo,
// per key, beside the same count for the C echo child (a read and a write).
//   bench_key_syscalls [keys]
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>

#include "bench_support.h"

namespace {

struct Count {
  double perKey = 0;
  std::string names;  // the most frequent, per key
};

// Types keys (a letter and a Backspace in turn when alternate), each after
// the last one's echo; the trace's calls in that window, per key.
Count TypeUnderTrace(bench::Caller& caller, int keys, bool alternate, const std::string& trace,
                     const std::function<void()>& end) {
  const double from = bench::EpochSeconds();
  for (int i = 0; i < keys; ++i) {
    const bool letter = !alternate || i % 2 == 0;
    const std::size_t at = caller.Data().size();
    caller.Send(letter ? "x" : "\b");
    if (!caller.WaitFor(letter ? "x" : "\b \b", at, 5000)) throw std::runtime_error("no echo");
  }
  const double to = bench::EpochSeconds();
  end();
  const std::vector<e2e::SyscallEvent> events = e2e::ReadStraceFile(trace);
  auto inWindow = [&](const e2e::SyscallEvent& e) { return e.time >= from && e.time <= to; };
  Count count;
  count.perKey = static_cast<double>(e2e::CountIf(events, inWindow)) / keys;
  for (const auto& [name, n] : e2e::CountByName(events, inWindow)) {
    char item[96];
    std::snprintf(item, sizeof item, "%s%s %.2f", count.names.empty() ? "" : ", ", name.c_str(),
                  static_cast<double>(n) / keys);
    count.names += item;
  }
  return count;
}

}  // namespace

int main(int argc, char** argv) {
  const int keys = bench::IntArg(argc, argv, 1, 200);
  return bench::Main("bench_key_syscalls", [&] {
    const std::string dir = bench::TempDir("key-syscalls");
    Count door, floor;
    {
      bench::EntryCall call(e2e::StraceCommand(dir + "/door.trace"));
      door = TypeUnderTrace(call.caller, keys, true, dir + "/door.trace", [&] { call.End(); });
    }
    {
      bench::LineChild child({bench::BenchDir() + "/floor_echo"}, e2e::StraceCommand(dir + "/floor.trace"));
      child.caller.Send("x");  // the child is running under the trace before the window opens
      if (!child.caller.WaitFor("x")) throw std::runtime_error("no echo from the floor");
      floor = TypeUnderTrace(child.caller, keys, false, dir + "/floor.trace", [&] { child.End(); });
    }
    std::filesystem::remove_all(dir);
    std::printf("system calls per key echoed (strace -f, %d keys one at a time, plain socket pair), %s\n", keys,
                bench::LoadAverage().c_str());
    std::printf("  door:  %.2f per key: %s\n", door.perKey, door.names.c_str());
    std::printf("  floor: %.2f per key: %s\n", floor.perKey, floor.names.c_str());
    bench::TableLine("system calls per key echoed", bench::Format("%.2f", door.perKey),
                     bench::Format("C echo child %.2f", floor.perKey), door.perKey / floor.perKey, "1.25");
  });
}
