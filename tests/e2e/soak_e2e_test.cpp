// Many calls at once on one BBS: 16 nodes, each call saving a rumour. No
// rumour is lost (RUMOUR.DAT holds the last 100 in an order the saves
// allow), no door gets stuck or keeps a descriptor it opened, every
// EXITINFO.BBS is written back, and a sample of the calls runs under
// valgrind without a leak or a memory error.
//
// CI runs a short soak; bench/soak.sh runs the long one through the same
// test with SOAK_CALLS and SOAK_VALGRIND set.
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/e2e_door.h"
#include "support/rumour_screens.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kNodes = 16;

// valgrind cannot run a door built with AddressSanitizer.
#if defined(__SANITIZE_ADDRESS__)
constexpr int kValgrindByDefault = 0;
#else
constexpr int kValgrindByDefault = 1;
#endif

int EnvInt(const char* name, int fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::atoi(v) : fallback;
}

struct CallRecord {
  int node = 0;
  int perNode = 0;                 // this node's n-th call
  bool valgrind = false;
  Clock::time_point enterSent{};   // the Enter that starts the save
  Clock::time_point savedSeen{};   // the caller saw "Rumour Saved"
  int fdsAtTitle = -1, fdsAtCredits = -1;
  std::string problem;
};

// The door's settled descriptors: the fewest of a few looks, since a door
// opens files for a moment now and then (node messages, the log).
int SettledDescriptors(pid_t pid) {
  int fewest = -1;
  for (int i = 0; i < 5; ++i) {
    const int n = e2e::OpenDescriptors(pid);
    if (n >= 0 && (fewest < 0 || n < fewest)) fewest = n;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return fewest;
}

std::string RumourOf(int id) { return "Soak rumour " + std::to_string(id); }

// One whole call; fills in the record.
void OneCall(e2e::DoorBbs& bbs, int id, CallRecord& r) {
  const std::string before = bbs.FreshNodeFiles(r.node);
  e2e::DoorCallOptions options;
  if (r.valgrind) {
    options.wrapper = {"/usr/bin/valgrind", "--quiet", "--leak-check=full", "--error-exitcode=99"};
    options.program = bbs.ValgrindDoorProgram();
  }
  const int slow = r.valgrind ? 10 : 1;
  e2e::DoorCall call(bbs, r.node, options);
  e2e::ByteReader& caller = call.Caller();
  if (!caller.WaitFor(e2e::kRumourPromptAnsi, 20000 * slow)) {
    r.problem = "no entry box\n" + call.Diagnostics();
    return;
  }
  if (!r.valgrind) r.fdsAtTitle = SettledDescriptors(call.Door().Pid());
  caller.Send(RumourOf(id) + "\r");
  if (!caller.WaitFor("Save Rumour", 20000 * slow) || !caller.WaitFor(e2e::kRumourSelector, 20000 * slow)) {
    r.problem = "no selector\n" + call.Diagnostics();
    return;
  }
  const std::size_t from = caller.Received().size();
  r.enterSent = Clock::now();
  caller.Send("\r");
  if (!caller.WaitFor("Rumour Saved", 20000 * slow, from)) {
    r.problem = "not saved\n" + call.Diagnostics();
    return;
  }
  r.savedSeen = Clock::now();
  if (!r.valgrind) r.fdsAtCredits = SettledDescriptors(call.Door().Pid());
  const int code = call.WaitExit(20000 * slow);
  if (code != 0) {
    r.problem = "exit code " + std::to_string(code) + (code == 99 ? " (valgrind found errors)" : "") + "\n" +
                call.Diagnostics();
    return;
  }
  const std::string written = e2e::WrittenBackProblem(before, bbs.ExitInfo(r.node));
  if (!written.empty()) r.problem = "EXITINFO.BBS: " + written;
  if (!r.valgrind && r.fdsAtCredits != r.fdsAtTitle)
    r.problem += "descriptors: " + std::to_string(r.fdsAtTitle) + " at the title, " +
                 std::to_string(r.fdsAtCredits) + " at the credits";
}

TEST(SoakE2E, SixteenNodesSavingAtOnce) {
  const int calls = EnvInt("SOAK_CALLS", 48);
  const int valgrindCalls = std::min(EnvInt("SOAK_VALGRIND", kValgrindByDefault), calls);
  e2e::DoorBbs bbs("soak", kNodes);
  std::vector<CallRecord> records(static_cast<std::size_t>(calls));
  // Calls spread over the run go under valgrind.
  for (int i = 0; i < valgrindCalls; ++i)
    records[static_cast<std::size_t>((i * calls) / valgrindCalls + (calls / valgrindCalls) / 2)].valgrind = true;

  std::atomic<int> next{0};
  const auto start = Clock::now();
  std::vector<std::thread> nodes;
  for (int node = 1; node <= kNodes; ++node) {
    nodes.emplace_back([&, node] {
      int perNode = 0;
      for (int id = next++; id < calls; id = next++) {
        CallRecord& r = records[static_cast<std::size_t>(id)];
        r.node = node;
        r.perNode = ++perNode;
        try {
          OneCall(bbs, id, r);
        } catch (const std::exception& e) {
          r.problem = std::string("exception: ") + e.what();
        }
      }
    });
  }
  for (std::thread& t : nodes) t.join();
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();

  int failed = 0, maxFds = 0, underValgrind = 0;
  for (int id = 0; id < calls; ++id) {
    const CallRecord& r = records[static_cast<std::size_t>(id)];
    if (!r.problem.empty()) ++failed;
    EXPECT_EQ(r.problem, "") << "call " << id << " on node " << r.node << (r.valgrind ? " (valgrind)" : "");
    maxFds = std::max({maxFds, r.fdsAtTitle, r.fdsAtCredits});
    if (r.valgrind && r.problem.empty()) ++underValgrind;
  }

  // RUMOUR.DAT: the rumours of the calls, each once, the last 100 of them.
  const std::string text = bbs.Rumours();
  std::vector<int> order;
  std::map<int, int> seen;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = text.find("\r\n", at);
    ASSERT_NE(end, std::string::npos) << "a line without its end";
    std::string line = text.substr(at, end - at);
    line.erase(0, line.find_first_not_of(' '));
    const std::string prefix = "Soak rumour ";
    ASSERT_EQ(line.compare(0, prefix.size(), prefix), 0) << "not a rumour of the soak: " << line;
    const int id = std::stoi(line.substr(prefix.size()));
    ASSERT_TRUE(id >= 0 && id < calls) << line;
    EXPECT_EQ(seen[id]++, 0) << "stored twice: " << line;
    order.push_back(id);
    at = end + 2;
  }
  EXPECT_EQ(order.size(), static_cast<std::size_t>(std::min(calls, 100)));
  // A save finished before another began is the earlier line of the two.
  for (std::size_t i = 0; i < order.size(); ++i)
    for (std::size_t j = i + 1; j < order.size(); ++j) {
      const CallRecord& a = records[static_cast<std::size_t>(order[i])];
      const CallRecord& b = records[static_cast<std::size_t>(order[j])];
      EXPECT_FALSE(b.savedSeen < a.enterSent) << "rumour " << order[j] << " stored before " << order[i]
                                              << " though it was saved after it";
    }
  // No rumour saved after one the file keeps has gone.
  if (!order.empty()) {
    Clock::time_point firstKept = Clock::time_point::max();
    for (int id : order) firstKept = std::min(firstKept, records[static_cast<std::size_t>(id)].savedSeen);
    for (int id = 0; id < calls; ++id) {
      const CallRecord& r = records[static_cast<std::size_t>(id)];
      if (r.problem.empty() && r.enterSent > firstKept) {
        EXPECT_EQ(seen.count(id), 1u) << "rumour " << id << " lost";
      }
    }
  }
  std::cout << "[ figures  ] " << calls << " calls on " << kNodes << " nodes in " << seconds << " s, " << failed
            << " failed; " << valgrindCalls << " under valgrind, " << underValgrind
            << " clean; most descriptors open in a door: " << maxFds << "; RUMOUR.DAT " << order.size()
            << " lines\n";
}

}  // namespace
