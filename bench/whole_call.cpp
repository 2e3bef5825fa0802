// A whole call against its floor: the rumour door started as a BBS starts
// it (headless, a plain socket pair, no door-node), a caller who waits for
// the title, types a rumour key by key (each key's echo waited for),
// Enter, Enter again at the save choice, and waits for the hang-up; beside
// floor_whole_call, a C program that makes the same call with the same
// bytes, the same save and the same pauses (its script is made from what
// the door sent in the first untraced call). For each: the processor time
// (user and system, from the child's resource use, median of the untraced
// rounds) and the system calls from its exec to its end (strace -f, one
// traced call each), by name. Both are static programs.
//   bench_whole_call [rounds] [--list]   (default 3 untraced rounds each;
//   --list prints both programs' calls one a line)
#include <sys/resource.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench_support.h"

namespace {

const std::string kRumour = "A rumour typed key by key";
// A gap this long between two arrivals with no key between them is one of
// the door's pauses (its shortest is 50 ms; its work between two sends is
// well under a millisecond).
constexpr double kPauseMs = 30;

struct Result {
  double cpuMs = 0;
  std::string raw;                                 // every byte the caller got
  std::vector<bench::Caller::Arrival> arrivals;    // when they came
  std::vector<bench::Clock::time_point> keySent;  // when each key was sent
  bench::Clock::time_point closed{};
};

double CpuMs(const rusage& usage) {
  auto ms = [](const timeval& t) { return static_cast<double>(t.tv_sec) * 1000.0 + t.tv_usec / 1000.0; };
  return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// One call as the caller makes it, on the door or the floor.
Result Call(const bench::CallOptions& options) {
  bench::DirectCall call(options);
  bench::Caller caller(call.callerFd, false);
  Result r;
  auto key = [&](const std::string& k) {
    r.keySent.push_back(bench::Clock::now());
    caller.Send(k);
  };
  if (!caller.WaitFor("Enter Rumour")) throw std::runtime_error(options.door + ": no rumour entry");
  caller.WaitQuiet();
  for (char c : kRumour) {
    const std::size_t from = caller.Data().size();
    key(std::string(1, c));
    if (!caller.WaitFor(std::string(1, c), from)) throw std::runtime_error(options.door + ": no echo");
  }
  key("\r");
  if (!caller.WaitFor("Save Rumour")) throw std::runtime_error(options.door + ": no save choice");
  caller.WaitQuiet();
  key("\r");
  if (!caller.WaitFor("Rumour Saved") || !caller.WaitClosed())
    throw std::runtime_error(options.door + ": the call did not end saved");
  rusage usage{};
  const int code = bench::Reap(call.pid, &usage);
  if (code != 0) throw std::runtime_error(options.door + ": exit code " + std::to_string(code));
  r.cpuMs = CpuMs(usage);
  r.raw = caller.Raw();
  r.arrivals = caller.Arrivals();
  r.closed = caller.ClosedAt();
  return r;
}

void Step(std::string& script, char what, uint32_t n, const std::string& bytes = {}) {
  script += what;
  script.append(reinterpret_cast<const char*>(&n), 4);
  script += bytes;
}

// The floor's script from the door's call: between two keys, the bytes that
// came, cut where a pause was seen; the save right after "Saving Rumour".
std::string ScriptOf(const Result& door) {
  std::string script;
  const std::size_t saving = door.raw.find("Saving Rumour");
  if (saving == std::string::npos) throw std::runtime_error("no \"Saving Rumour\" from the door");
  const std::size_t saveAt = saving + std::strlen("Saving Rumour");
  std::size_t sent = 0;  // bytes of raw already in the script
  auto write = [&](std::size_t upTo) {
    if (sent < saveAt && upTo > saveAt) {
      Step(script, 'W', static_cast<uint32_t>(saveAt - sent), door.raw.substr(sent, saveAt - sent));
      Step(script, 'S', static_cast<uint32_t>(kRumour.size()), kRumour);
      sent = saveAt;
    }
    if (upTo > sent) Step(script, 'W', static_cast<uint32_t>(upTo - sent), door.raw.substr(sent, upTo - sent));
    sent = std::max(sent, upTo);
  };
  // The keys and the arrivals, in the order they happened (one thread saw both).
  std::size_t key = 0;
  bench::Clock::time_point last{};  // the last arrival, or key, so far
  std::size_t pending = 0;          // raw size up to which bytes have come
  for (const auto& a : door.arrivals) {
    for (; key < door.keySent.size() && door.keySent[key] < a.at; ++key) {
      write(pending);
      Step(script, 'R', 1);
      last = door.keySent[key];
    }
    const double gap = bench::Ms(a.at - last);
    if (pending > sent && gap >= kPauseMs) {
      write(pending);
      Step(script, 'P', static_cast<uint32_t>(gap + 0.5));
    }
    pending = a.rawSize;
    last = a.at;
  }
  write(pending);
  if (bench::Ms(door.closed - last) >= kPauseMs) Step(script, 'P', static_cast<uint32_t>(bench::Ms(door.closed - last) + 0.5));
  return script;
}

std::vector<e2e::SyscallEvent> FromExec(const std::string& trace, const std::string& program) {
  std::vector<e2e::SyscallEvent> all = e2e::ReadStraceFile(trace);
  std::size_t first = all.size();
  for (std::size_t i = 0; i < all.size() && first == all.size(); ++i)
    if (all[i].name == "execve" && all[i].args.find(program) != std::string::npos) first = i;
  if (first == all.size()) throw std::runtime_error("no exec of " + program + " in " + trace);
  return {all.begin() + static_cast<long>(first), all.end()};
}

std::string ByName(const std::vector<e2e::SyscallEvent>& events) {
  std::vector<std::pair<int, std::string>> byCount;
  for (const auto& [name, n] : e2e::CountByName(events)) byCount.push_back({n, name});
  std::sort(byCount.rbegin(), byCount.rend());
  std::string out;
  for (std::size_t i = 0; i < byCount.size(); ++i) out += (i ? ", " : "") + byCount[i].second + " " + std::to_string(byCount[i].first);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = bench::IntArg(argc, argv, 1, 3);
  const bool list = argc > 2 && std::string(argv[2]) == "--list";
  return bench::Main("bench_whole_call", [&] {
    const std::string dir = bench::TempDir("whole-call");
    bench::CallOptions door;
    door.telnet = false;
    bench::CallOptions floor = door;
    floor.door = bench::BenchDir() + "/floor_whole_call";
    floor.env = {{"FLOOR_SCRIPT", dir + "/script"}, {"FLOOR_STORE", "../.."},
                  {"FLOOR_EXITINFO", "../ra/EXITINFO.BBS"}};

    std::vector<double> doorCpu, floorCpu;
    for (int i = 0; i < rounds; ++i) {
      Result d = Call(door);
      doorCpu.push_back(d.cpuMs);
      if (i == 0) std::ofstream(dir + "/script", std::ios::binary) << ScriptOf(d);
      Result f = Call(floor);
      floorCpu.push_back(f.cpuMs);
      if (f.raw != d.raw) throw std::runtime_error("the floor's bytes are not the door's");
      std::printf("round %d: door %.2f ms CPU, floor %.2f ms CPU (%zu bytes on the line)\n", i + 1, d.cpuMs, f.cpuMs,
                  d.raw.size());
    }

    bench::CallOptions tracedDoor = door, tracedFloor = floor;
    tracedDoor.wrapper = e2e::StraceCommand(dir + "/door.trace");
    tracedFloor.wrapper = e2e::StraceCommand(dir + "/floor.trace");
    Call(tracedDoor);
    Call(tracedFloor);
    const auto doorCalls = FromExec(dir + "/door.trace", "rumour");
    const auto floorCalls = FromExec(dir + "/floor.trace", "floor_whole_call");
    std::filesystem::remove_all(dir);

    if (list) {
      for (const auto* calls : {&doorCalls, &floorCalls}) {
        std::printf("%s:\n", calls == &doorCalls ? "door" : "floor");
        for (const auto& e : *calls) std::printf("  %s(%.60s) = %s\n", e.name.c_str(), e.args.c_str(), e.result.c_str());
      }
    }
    const double dc = bench::Median(doorCpu), fc = bench::Median(floorCpu);
    std::printf("a whole call (title, %zu keys, save, credits, hang-up; plain socket pair), %s\n", kRumour.size() + 2,
                bench::LoadAverage().c_str());
    std::printf("  door:  %zu system calls: %s\n", doorCalls.size(), ByName(doorCalls).c_str());
    std::printf("  floor: %zu system calls: %s\n", floorCalls.size(), ByName(floorCalls).c_str());
    std::printf("  processor time, median of %d: door %.2f ms, floor %.2f ms\n", rounds, dc, fc);
    bench::TableLine("whole call, system calls exec to exit (static floor)", std::to_string(doorCalls.size()),
                     "static C call " + std::to_string(floorCalls.size()),
                     static_cast<double>(doorCalls.size()) / static_cast<double>(floorCalls.size()), "1.3");
    bench::TableLine("whole call, processor time (static floor)", bench::Format("%.2f ms", dc),
                     bench::Format("static C call %.2f ms", fc), dc / fc, "1.3");
  });
}
