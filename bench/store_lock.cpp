// The rumour store under load: N doors (default 64) at the save prompt,
// each on its own node of one BBS, are told to save at the same moment.
// Each door runs under strace (seccomp filtered to the store's calls, so
// nothing else stops) and the trace gives, per door, the wait for the
// store's lock (its tries of F_OFD_SETLK until one takes it), the time it
// held it (from one door's taking it to the next one's) and its two fsyncs (the new file, then the directory);
// the caller gives the time from its Enter to "Rumour Saved". Then the
// same with a store each (every door on a BBS of its own), the floor where
// no door waits for another.
//   bench_store_lock [doors] [rounds] [door]   (defaults 64, 3, build/bin/rumour)
// A door given as a full path (another build of rumour) is run in its place:
// two builds can be compared one round after the other.
#include <unistd.h>

#include <algorithm>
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
  void Add(const SaveFigures& o) {
    for (auto [to, from] : {std::pair{&lockWait, &o.lockWait}, {&held, &o.held}, {&fsyncFile, &o.fsyncFile},
                            {&fsyncDir, &o.fsyncDir}, {&callerSave, &o.callerSave}})
      to->insert(to->end(), from->begin(), from->end());
  }
};

double DurationOf(const e2e::SyscallEvent& e) {
  const std::size_t open = e.result.rfind('<');
  return open == std::string::npos ? 0 : std::atof(e.result.c_str() + open + 1) * 1000.0;
}

// One door's save as its trace shows it (only fcntl and fsync are traced,
// so that the tracer stops the door as little as it can): the wait for the
// store's lock, the time it was taken (seconds since the epoch), the new
// file's and the directory's fsync. The door asks for a write lock without
// waiting in the kernel (F_OFD_SETLK) and tries again until it has it, and
// its BBS files take share locks too: the store's lock is the write lock
// taken last before the first fsync, and its wait runs from the first try
// of that series to the end of the try that took it.
void ReadTrace(const std::string& path, SaveFigures* out, std::vector<double>* lockedAt) {
  int fsyncs = 0;
  bool locked = false;
  double firstTry = -1, takenAt = -1, waited = 0;
  for (const e2e::SyscallEvent& e : e2e::ReadStraceFile(path)) {
    if (!locked && e.name == "fcntl" && e.args.find("F_OFD_SETLK") != std::string::npos &&
        e.args.find("F_WRLCK") != std::string::npos) {
      if (firstTry < 0) firstTry = e.time;
      if (e.result.rfind("0", 0) == 0) {
        takenAt = e.time + DurationOf(e) / 1000.0;
        waited = (takenAt - firstTry) * 1000.0;
        firstTry = -1;
      }
    } else if (e.name == "fsync") {
      if (!locked && takenAt >= 0) {
        locked = true;
        out->lockWait.push_back(waited);
        lockedAt->push_back(takenAt);
      }
      if (locked) (fsyncs++ == 0 ? out->fsyncFile : out->fsyncDir).push_back(DurationOf(e));
    }
  }
}

// One round: the doors at the save prompt, then Enter on every line at
// once. traces empty: no tracer, the caller's figures only.
void Round(int doors, bool shared, const std::string& program, const std::string& traces, SaveFigures* figures) {
  std::string root;
  if (shared) {
    root = bench::TempDir("store");
    for (int node = 1; node <= doors; ++node) {  // each node's drop files
      pid_t make = bench::Spawn({bench::BinDir() + "/ra-files", "make", root + "/bbs", "--baud", "38400", "--name",
                                 "Bench Caller", "--nodes", std::to_string(doors), "--node", std::to_string(node)},
                                "", {}, -1);
      if (bench::Reap(make) != 0) throw std::runtime_error("ra-files make failed");
    }
    fs::copy_file(program, root + "/" + fs::path(program).filename().string());
  }
  std::vector<std::unique_ptr<bench::DirectCall>> calls;
  std::vector<std::unique_ptr<bench::Caller>> callers;
  for (int i = 0; i < doors; ++i) {
    bench::CallOptions options;
    options.telnet = false;
    options.door = program;
    if (!traces.empty())
      options.wrapper = {"strace", "-f", "-qq", "-ttt", "-T", "--seccomp-bpf", "-e", "trace=fcntl,fsync",
                         "-o", traces + "/door" + std::to_string(i), "--"};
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
  std::vector<double> lockedAt;
  for (int i = 0; i < doors; ++i) {
    bench::Reap(calls[static_cast<std::size_t>(i)]->pid);
    if (saved[static_cast<std::size_t>(i)] < 0) throw std::runtime_error("a door did not save");
    figures->callerSave.push_back(saved[static_cast<std::size_t>(i)]);
    if (!traces.empty()) ReadTrace(traces + "/door" + std::to_string(i), figures, &lockedAt);
  }
  // On one store the doors hold the lock one after another: from one
  // door's taking it to the next one's is the time the first held it.
  std::sort(lockedAt.begin(), lockedAt.end());
  for (std::size_t i = 1; shared && i < lockedAt.size(); ++i)
    figures->held.push_back((lockedAt[i] - lockedAt[i - 1]) * 1000.0);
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
  const int doors = bench::IntArg(argc, argv, 1, 64);
  const int rounds = bench::IntArg(argc, argv, 2, 3);
  const std::string program = argc > 3 ? argv[3] : bench::BinDir() + "/rumour";
  return bench::Main("bench_store_lock", [&] {
    SaveFigures shared, sharedTraced, own, ownTraced;
    std::vector<double> maxWaits, maxSaves;
    for (int r = 0; r < rounds; ++r) {
      SaveFigures round, traced;
      Round(doors, true, program, "", &round);
      const std::string traces = bench::TempDir("store-traces");
      Round(doors, true, program, traces, &traced);
      fs::remove_all(traces);
      maxSaves.push_back(bench::Percentile(round.callerSave, 1));
      maxWaits.push_back(bench::Percentile(traced.lockWait, 1));
      shared.Add(round);
      sharedTraced.Add(traced);
      Round(doors, false, program, "", &own);
      const std::string ownTraces = bench::TempDir("store-traces");
      Round(doors, false, program, ownTraces, &ownTraced);
      fs::remove_all(ownTraces);
      std::printf("round %d: %d doors on one store: Enter to saved max %.2f ms; traced: lock wait median %.2f ms, max %.2f ms\n",
                  r + 1, doors, maxSaves.back(), bench::Median(traced.lockWait), maxWaits.back());
    }
    std::printf("%d doors saving at once, %d rounds, %s\n", doors, rounds, bench::LoadAverage().c_str());
    std::printf("  one store, untraced: Enter to \"Rumour Saved\" %s\n", Spread(shared.callerSave).c_str());
    std::printf("  one store, traced:   lock wait    %s\n", Spread(sharedTraced.lockWait).c_str());
    std::printf("                       lock held    %s (from one door's lock to the next's)\n",
                Spread(sharedTraced.held).c_str());
    std::printf("                       fsync file   %s\n", Spread(sharedTraced.fsyncFile).c_str());
    std::printf("                       fsync dir    %s\n", Spread(sharedTraced.fsyncDir).c_str());
    std::printf("                       Enter to \"Rumour Saved\" %s\n", Spread(sharedTraced.callerSave).c_str());
    std::printf("  a store each, untraced: Enter to \"Rumour Saved\" %s\n", Spread(own.callerSave).c_str());
    std::printf("  a store each, traced:   lock wait    %s\n", Spread(ownTraced.lockWait).c_str());
    std::printf("                          fsync file   %s\n", Spread(ownTraced.fsyncFile).c_str());
    std::printf("                          fsync dir    %s\n", Spread(ownTraced.fsyncDir).c_str());
    const double maxWait = bench::Median(maxWaits), maxSave = bench::Median(maxSaves);
    const double ownSave = bench::Percentile(own.callerSave, 1);
    const std::string what = "rumour store, " + std::to_string(doors) + " doors saving at once";
    bench::TableLine(what + ", longest lock wait (traced)", bench::Format("%.1f ms", maxWait), "—", 0, "—");
    bench::TableLine(what + ", longest Enter to saved", bench::Format("%.1f ms", maxSave),
                     bench::Format("a store each %.1f ms", ownSave), maxSave / ownSave, "—");
  });
}
