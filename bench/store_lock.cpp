// The rumour store under load: N doors (default 64) at the save prompt,
// each on its own node of one BBS, are told to save at the same moment.
// Each door runs under strace (seccomp filtered to the store's calls, so
// nothing else stops) and the trace gives, per door, the wait for the
// store's lock (the F_OFD_SETLKW call), the time it held it (to the close
// of RUMOUR.LCK) and its two fsyncs (the new file, then the directory);
// the caller gives the time from its Enter to "Rumour Saved". Then the
// same with a store each (every door on a BBS of its own), the floor where
// no door waits for another.
//   bench_store_lock [doors] [rounds]    (defaults 64 and 3)
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bench_support.h"

namespace {

namespace fs = std::filesystem;

struct SaveFigures {
  std::vector<double> lockWait, held, fsyncFile, fsyncDir, callerSave;
};

double DurationOf(const e2e::SyscallEvent& e) {
  const std::size_t open = e.result.rfind('<');
  return open == std::string::npos ? 0 : std::atof(e.result.c_str() + open + 1) * 1000.0;
}

// One door's save as its trace shows it.
void ReadTrace(const std::string& path, SaveFigures* out) {
  const std::vector<e2e::SyscallEvent> events = e2e::ReadStraceFile(path);
  std::string lockFd;
  double locked = -1;
  int fsyncs = 0;
  for (const e2e::SyscallEvent& e : events) {
    if (e.name == "openat" && e.args.find("RUMOUR.LCK") != std::string::npos) {
      lockFd = std::to_string(std::atoi(e.result.c_str()));
    } else if (e.name == "fcntl" && !lockFd.empty() && e.args.rfind(lockFd + ", F_OFD_SETLKW", 0) == 0) {
      out->lockWait.push_back(DurationOf(e));
      locked = e.time + DurationOf(e) / 1000.0;
    } else if (e.name == "fsync" && locked >= 0) {
      (fsyncs++ == 0 ? out->fsyncFile : out->fsyncDir).push_back(DurationOf(e));
    } else if (e.name == "close" && locked >= 0 && e.args == lockFd) {
      out->held.push_back((e.time - locked) * 1000.0);
      locked = -1;
      lockFd.clear();
    }
  }
}

void Round(int doors, bool shared, const std::string& traces, SaveFigures* figures) {
  std::string root;
  if (shared) {
    root = bench::TempDir("store");
    for (int node = 1; node <= doors; ++node) {  // each node's drop files
      pid_t make = bench::Spawn({bench::BinDir() + "/ra-files", "make", root + "/bbs", "--baud", "38400", "--name",
                                 "Bench Caller", "--nodes", std::to_string(doors), "--node", std::to_string(node)},
                                "", {}, -1);
      if (bench::Reap(make) != 0) throw std::runtime_error("ra-files make failed");
    }
    fs::copy_file(bench::BinDir() + "/rumour", root + "/rumour");
  }
  std::vector<std::unique_ptr<bench::DirectCall>> calls;
  std::vector<std::unique_ptr<bench::Caller>> callers;
  for (int i = 0; i < doors; ++i) {
    bench::CallOptions options;
    options.telnet = false;
    options.wrapper = {"strace", "-f",  "-qq", "-ttt", "-T", "--seccomp-bpf", "-e",
                       "trace=openat,fcntl,fsync,close,rename", "-o", traces + "/door" + std::to_string(i), "--"};
    if (shared) {
      options.sharedRoot = root;
      options.node = i + 1;
    }
    calls.push_back(std::make_unique<bench::DirectCall>(options));
    callers.push_back(std::make_unique<bench::Caller>(calls.back()->callerFd, false));
  }
  for (int i = 0; i < doors; ++i) {
    bench::Caller& c = *callers[static_cast<std::size_t>(i)];
    if (!c.WaitFor("Enter Rumour", 0, 30000)) throw std::runtime_error("no rumour entry");
    c.WaitQuiet(100);
    c.Send("Rumour number " + std::to_string(i) + "\r");
    if (!c.WaitFor("Save Rumour", 0, 30000)) throw std::runtime_error("no save prompt");
  }
  for (auto& c : callers) c->WaitQuiet(200);
  // Everyone at once.
  std::vector<std::size_t> from;
  for (auto& c : callers) from.push_back(c->Data().size());
  const auto sent = bench::Clock::now();
  for (auto& c : callers) c->Send("\r");
  std::vector<std::thread> waiting;
  std::vector<double> saved(static_cast<std::size_t>(doors), -1);
  for (int i = 0; i < doors; ++i)
    waiting.emplace_back([&, i] {
      bench::Caller& c = *callers[static_cast<std::size_t>(i)];
      if (c.WaitFor("Rumour Saved", from[static_cast<std::size_t>(i)], 60000))
        saved[static_cast<std::size_t>(i)] = bench::Ms(c.LastByte() - sent);
      c.WaitClosed();
    });
  for (std::thread& t : waiting) t.join();
  for (int i = 0; i < doors; ++i) {
    bench::Reap(calls[static_cast<std::size_t>(i)]->pid);
    if (saved[static_cast<std::size_t>(i)] < 0) throw std::runtime_error("a door did not save");
    figures->callerSave.push_back(saved[static_cast<std::size_t>(i)]);
    ReadTrace(traces + "/door" + std::to_string(i), figures);
  }
  callers.clear();
  calls.clear();
  if (shared) fs::remove_all(root);
}

std::string Spread(const std::vector<double>& v) {
  char buf[128];
  std::snprintf(buf, sizeof buf, "median %6.2f ms, max %6.2f ms (n %zu)", bench::Median(v), bench::Percentile(v, 1),
                v.size());
  return buf;
}

}  // namespace

int main(int argc, char** argv) {
  ::signal(SIGPIPE, SIG_IGN);
  const int doors = argc > 1 ? std::atoi(argv[1]) : 64;
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 3;
  try {
    SaveFigures shared, own;
    std::vector<double> maxWaits, medianWaits;
    for (int r = 0; r < rounds; ++r) {
      const std::string traces = bench::TempDir("store-traces");
      SaveFigures round;
      Round(doors, true, traces, &round);
      maxWaits.push_back(bench::Percentile(round.lockWait, 1));
      medianWaits.push_back(bench::Median(round.lockWait));
      for (auto [to, v] : {std::pair{&shared.lockWait, &round.lockWait}, {&shared.held, &round.held},
                           {&shared.fsyncFile, &round.fsyncFile}, {&shared.fsyncDir, &round.fsyncDir},
                           {&shared.callerSave, &round.callerSave}})
        to->insert(to->end(), v->begin(), v->end());
      fs::remove_all(traces);
      const std::string ownTraces = bench::TempDir("store-traces");
      Round(doors, false, ownTraces, &own);
      fs::remove_all(ownTraces);
      std::printf("round %d: %d doors on one store: lock wait median %.2f ms, max %.2f ms\n", r + 1, doors,
                  medianWaits.back(), maxWaits.back());
    }
    std::printf("%d doors saving at once, %d rounds, %s\n", doors, rounds, bench::LoadAverage().c_str());
    std::printf("  one store:     lock wait    %s\n", Spread(shared.lockWait).c_str());
    std::printf("                 lock held    %s\n", Spread(shared.held).c_str());
    std::printf("                 fsync file   %s\n", Spread(shared.fsyncFile).c_str());
    std::printf("                 fsync dir    %s\n", Spread(shared.fsyncDir).c_str());
    std::printf("                 Enter to \"Rumour Saved\" %s\n", Spread(shared.callerSave).c_str());
    std::printf("  a store each:  lock wait    %s\n", Spread(own.lockWait).c_str());
    std::printf("                 lock held    %s\n", Spread(own.held).c_str());
    std::printf("                 fsync file   %s\n", Spread(own.fsyncFile).c_str());
    std::printf("                 fsync dir    %s\n", Spread(own.fsyncDir).c_str());
    std::printf("                 Enter to \"Rumour Saved\" %s\n", Spread(own.callerSave).c_str());
    const double maxWait = bench::Median(maxWaits);
    bench::TableLine("rumour store, " + std::to_string(doors) + " doors saving at once, longest lock wait",
                     bench::Format("%.1f ms", maxWait),
                     bench::Format("a store each: save %.1f ms", bench::Percentile(own.callerSave, 1)),
                     maxWait / bench::Percentile(own.callerSave, 1), "—");
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_store_lock: %s\n", e.what());
    return 1;
  }
  return 0;
}
