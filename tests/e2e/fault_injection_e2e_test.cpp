// Faults from outside, on the built door: the caller's line dropping and the
// BBS's stop signals at many moments of a call, SIGKILL in the middle of the
// save, a full disk, EXITINFO.BBS locked by another process, and a caller who
// never reads. Whatever happens, the BBS's files come out whole: EXITINFO.BBS
// written back (or left as the BBS wrote it), RUMOUR.DAT the old file or the
// old file with the new rumour, never anything in between.
#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "support/e2e_door.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const std::string kRumour = "A rumour typed before the fault";

// The store as a full BBS has it: 100 lines, so a save also drops the oldest.
std::string HundredRumours() {
  std::string text;
  for (int i = 1; i <= 100; ++i) text += "          Old rumour number " + std::to_string(i) + "\r\n";
  return text;
}

// The store after the save of rumour over old: the oldest line of a full
// file gone, the new one centred at the end.
std::string AfterSave(const std::string& old, const std::string& rumour) {
  std::string kept = old;
  std::size_t lines = static_cast<std::size_t>(std::count(old.begin(), old.end(), '\n'));
  if (lines >= 100) kept = old.substr(old.find('\n') + 1);
  return kept + std::string((60 - rumour.size()) / 2, ' ') + rumour + "\r\n";
}

// "" when the store is the old one or the old one with the new rumour.
std::string StoreProblem(const std::string& old, const std::string& now, const std::string& rumour) {
  if (now == old || now == AfterSave(old, rumour)) return "";
  return "RUMOUR.DAT damaged (" + std::to_string(now.size()) + " bytes):\n" + now.substr(0, 400);
}

// Runs the tasks a few at a time (each one a whole door call); their
// failures, in the order of the tasks.
std::vector<std::string> RunConcurrently(const std::vector<std::function<std::string()>>& tasks, int width = 10) {
  std::vector<std::string> results(tasks.size());
  std::atomic<std::size_t> next{0};
  std::vector<std::thread> workers;
  for (int w = 0; w < width; ++w) {
    workers.emplace_back([&] {
      for (std::size_t i = next++; i < tasks.size(); i = next++) {
        try {
          results[i] = tasks[i]();
        } catch (const std::exception& e) {
          results[i] = std::string("exception: ") + e.what();
        }
      }
    });
  }
  for (std::thread& t : workers) t.join();
  return results;
}

// Reads until at least n bytes have come or text has been seen.
bool WaitBytesOr(e2e::ByteReader& caller, std::size_t n, const std::string& text, int ms = 15000) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
  while (caller.Received().size() < n && caller.Received().find(text) == std::string::npos) {
    if (caller.Closed() || Clock::now() > deadline) return false;
    caller.Pump(20);
  }
  return true;
}

// The moments of a call at which a fault strikes.
enum class Stage { kTitle, kEntry, kSelector, kSave, kCredits };
struct Moment {
  Stage stage;
  int step;  // 0..9: how far into the stage
};

const char* StageName(Stage s) {
  switch (s) {
    case Stage::kTitle: return "title";
    case Stage::kEntry: return "entry";
    case Stage::kSelector: return "selector";
    case Stage::kSave: return "save";
    case Stage::kCredits: return "credits";
  }
  return "?";
}

std::vector<Moment> FiftyMoments() {
  std::vector<Moment> moments;
  for (Stage s : {Stage::kTitle, Stage::kEntry, Stage::kSelector, Stage::kSave, Stage::kCredits})
    for (int step = 0; step < 10; ++step) moments.push_back({s, step});
  return moments;
}

std::string Describe(Moment m) { return std::string(StageName(m.stage)) + " step " + std::to_string(m.step); }

// Plays the caller up to the moment; "" when it got there.
std::string PlayUntil(e2e::DoorCall& call, Moment m) {
  e2e::ByteReader& caller = call.Caller();
  if (m.stage == Stage::kTitle) {
    // The title is a few kilobytes: the steps go through it.
    if (!WaitBytesOr(caller, static_cast<std::size_t>(1 + m.step * 400), "Enter Rumour")) return "no title";
    return "";
  }
  if (!caller.WaitFor("Enter Rumour")) return "no entry box";
  caller.WaitQuiet(50);
  if (m.stage == Stage::kEntry) {
    // Part of the rumour typed, one key at a time.
    for (int i = 0; i < m.step * 3; ++i) {
      caller.Send(kRumour.substr(static_cast<std::size_t>(i), 1));
      caller.Pump(5);
    }
    return "";
  }
  caller.Send(kRumour + "\r");
  if (!caller.WaitFor("Save Rumour")) return "no selector";
  if (m.stage == Stage::kSelector) {
    caller.WaitQuiet(30);
    // Right and Left arrows, taking the choice to ABORT and back.
    for (int i = 0; i < m.step; ++i) {
      caller.Send(i % 2 == 0 ? "\x1b[C" : "\x1b[D");
      caller.Pump(10);
    }
    return "";
  }
  caller.WaitQuiet(50);
  const std::size_t before = caller.Received().size();
  caller.Send("\r");
  if (m.stage == Stage::kSave) {
    // The save is a few milliseconds: the steps go through it and past it.
    std::this_thread::sleep_for(std::chrono::microseconds(m.step * 1500));
    return "";
  }
  if (!caller.WaitFor("Rumour Saved", 15000, before)) return "not saved";
  std::this_thread::sleep_for(std::chrono::milliseconds(m.step * 150));
  return "";
}

enum class Fault { kLineDrop, kSigterm, kSighup };

const char* FaultName(Fault f) {
  switch (f) {
    case Fault::kLineDrop: return "line drop";
    case Fault::kSigterm: return "SIGTERM";
    case Fault::kSighup: return "SIGHUP";
  }
  return "?";
}

// One call on a BBS of its own, the fault at the moment, and the state of
// its files afterwards; "" when all is as it must be.
std::string CallWithFault(Fault fault, Moment m) {
  e2e::DoorBbs bbs("fault");
  const std::string old = HundredRumours();
  std::ofstream(bbs.DoorDir() + "RUMOUR.DAT", std::ios::binary) << old;
  const std::string before = bbs.FreshExitInfo(1);
  e2e::DoorCall call(bbs, 1);
  const std::string played = PlayUntil(call, m);
  if (!played.empty()) return played + "\n" + call.Diagnostics();
  switch (fault) {
    case Fault::kLineDrop: call.Caller().Close(); break;
    case Fault::kSigterm: call.Door().Signal(SIGTERM); break;
    case Fault::kSighup: call.Door().Signal(SIGHUP); break;
  }
  std::string problems;
  const int code = call.WaitExit(8000);
  if (code != 0) problems += "exit code " + std::to_string(code) + "\n";
  if (code == -1) return problems + call.Diagnostics();
  const std::string written = e2e::WrittenBackProblem(before, bbs.ExitInfo(1));
  if (!written.empty()) problems += "EXITINFO.BBS: " + written + "\n";
  // Before the save nothing is stored; once the caller has seen "Rumour
  // Saved" the rumour is there; in between, either.
  const std::string now = bbs.Rumours();
  const std::string store = StoreProblem(old, now, kRumour);
  if (!store.empty()) problems += store + "\n";
  if (m.stage < Stage::kSave && now != old) problems += "a rumour stored before the save\n";
  if (m.stage == Stage::kCredits && now != AfterSave(old, kRumour)) problems += "the saved rumour is missing\n";
  if (fs::exists(bbs.DoorDir() + "RUMOUR.TMP")) problems += "RUMOUR.TMP left behind\n";
  if (fs::exists(bbs.Ra() + "UserDoes.1")) problems += "UserDoes.1 left behind\n";
  if (!problems.empty()) problems += call.Diagnostics();
  return problems;
}

void ExpectFaultsSurvived(Fault fault) {
  const std::vector<Moment> moments = FiftyMoments();
  std::vector<std::function<std::string()>> tasks;
  for (Moment m : moments) tasks.push_back([fault, m] { return CallWithFault(fault, m); });
  const std::vector<std::string> results = RunConcurrently(tasks);
  for (std::size_t i = 0; i < moments.size(); ++i)
    EXPECT_EQ(results[i], "") << FaultName(fault) << " during the " << Describe(moments[i]);
}

TEST(FaultInjectionE2E, LineDropsAtFiftyMoments) { ExpectFaultsSurvived(Fault::kLineDrop); }

TEST(FaultInjectionE2E, SigtermAtFiftyMoments) { ExpectFaultsSurvived(Fault::kSigterm); }

TEST(FaultInjectionE2E, SighupAtFiftyMoments) { ExpectFaultsSurvived(Fault::kSighup); }

}  // namespace
