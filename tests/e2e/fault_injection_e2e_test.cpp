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

#include <cerrno>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <functional>
#include <future>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "core/records/exit_info_layout.h"
#include "core/records/useron_layout.h"
#include "support/e2e_door.h"

using namespace qova::rt;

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
std::string CallWithFault(Fault fault, Moment m, std::atomic<long>* slowestEndMs) {
  e2e::DoorBbs bbs("fault");
  const std::string old = HundredRumours();
  std::ofstream(bbs.DoorDir() + "RUMOUR.DAT", std::ios::binary) << old;
  const std::string before = bbs.FreshNodeFiles(1);
  e2e::DoorCall call(bbs, 1);
  const std::string played = PlayUntil(call, m);
  if (!played.empty()) return played + "\n" + call.Diagnostics();
  switch (fault) {
    case Fault::kLineDrop: call.Caller().Close(); break;
    case Fault::kSigterm: call.Door().Signal(SIGTERM); break;
    case Fault::kSighup: call.Door().Signal(SIGHUP); break;
  }
  std::string problems;
  const auto faultAt = Clock::now();
  const int code = call.WaitExit(8000);
  const long endMs = static_cast<long>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - faultAt).count());
  for (long seen = *slowestEndMs; endMs > seen && !slowestEndMs->compare_exchange_weak(seen, endMs);) {
  }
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
  const std::string left = e2e::LeftSaveFiles(bbs.DoorDir());
  if (!left.empty()) problems += "a save's temporary file left behind: " + left + "\n";
  if (fs::exists(bbs.Ra() + "UserDoes.1")) problems += "UserDoes.1 left behind\n";
  if (!problems.empty()) problems += call.Diagnostics();
  return problems;
}

void ExpectFaultsSurvived(Fault fault) {
  const std::vector<Moment> moments = FiftyMoments();
  std::vector<std::function<std::string()>> tasks;
  std::atomic<long> slowestEndMs{0};
  for (Moment m : moments) tasks.push_back([fault, m, &slowestEndMs] { return CallWithFault(fault, m, &slowestEndMs); });
  const std::vector<std::string> results = RunConcurrently(tasks);
  for (std::size_t i = 0; i < moments.size(); ++i)
    EXPECT_EQ(results[i], "") << FaultName(fault) << " during the " << Describe(moments[i]);
  std::cout << "[ figures  ] " << FaultName(fault) << ": the slowest door ended " << slowestEndMs
            << " ms after the fault\n";
}

TEST(FaultInjectionE2E, LineDropsAtFiftyMoments) { ExpectFaultsSurvived(Fault::kLineDrop); }

TEST(FaultInjectionE2E, SigtermAtFiftyMoments) { ExpectFaultsSurvived(Fault::kSigterm); }

TEST(FaultInjectionE2E, SighupAtFiftyMoments) { ExpectFaultsSurvived(Fault::kSighup); }


// SIGKILL at many moments from the Enter that starts the save to after it:
// RUMOUR.DAT is always the old file or the new one, whole, and the next
// call saves over whatever the killed one left (its lock, its temporary file).
TEST(FaultInjectionE2E, SigkillDuringTheSaveLeavesOldOrNewStore) {
  std::atomic<int> old_kept{0}, new_stored{0};
  std::vector<std::function<std::string()>> tasks;
  for (int step = 0; step < 40; ++step) {
    tasks.push_back([step, &old_kept, &new_stored]() -> std::string {
      e2e::DoorBbs bbs("kill");
      const std::string old = HundredRumours();
      std::ofstream(bbs.DoorDir() + "RUMOUR.DAT", std::ios::binary) << old;
      bbs.FreshNodeFiles(1);
      std::string stored;
      {
        e2e::DoorCall call(bbs, 1);
        const std::string played = e2e::PlayToTheSelector(call, kRumour);
        if (!played.empty()) return played;
        call.Caller().Send("\r");
        std::this_thread::sleep_for(std::chrono::microseconds(step * 300));
        call.Door().Signal(SIGKILL);
        if (call.WaitExit(5000) != 128 + SIGKILL) return "not killed\n" + call.Diagnostics();
        stored = bbs.Rumours();
        const std::string problem = StoreProblem(old, stored, kRumour);
        if (!problem.empty()) return problem;
        (stored == old ? old_kept : new_stored)++;
      }
      const std::string before = bbs.FreshNodeFiles(1);
      e2e::DoorCall next(bbs, 1);
      const std::string played = e2e::PlayToTheSelector(next, "The call after the kill");
      if (!played.empty()) return "next call: " + played;
      next.Caller().Send("\r");
      const int code = next.WaitExit(15000);
      if (code != 0) return "next call: exit code " + std::to_string(code) + "\n" + next.Diagnostics();
      if (bbs.Rumours() != AfterSave(stored, "The call after the kill")) return "next call's save missing";
      const std::string written = e2e::WrittenBackProblem(before, bbs.ExitInfo(1));
      return written.empty() ? "" : "next call: EXITINFO.BBS " + written;
    });
  }
  const std::vector<std::string> results = RunConcurrently(tasks);
  for (std::size_t i = 0; i < results.size(); ++i)
    EXPECT_EQ(results[i], "") << "SIGKILL " << i * 300 << " us after the Enter";
  std::cout << "[ figures  ] killed during the save: " << old_kept << " kept the old store, " << new_stored
            << " had the new one\n";
}

// A tmpfs mounted over a directory (its files copied in first; room for a
// door built with the sanitizers, which is several times larger), and filled
// to the last byte when the test says so. Root only.
class FullDisk {
 public:
  explicit FullDisk(std::string dir) : dir_(std::move(dir)) {
    while (dir_.size() > 1 && dir_.back() == '/') dir_.pop_back();
    if (::geteuid() != 0) {
      why_ = "not root: cannot mount a tmpfs";
      return;
    }
    const std::string saved = dir_ + ".saved";
    fs::rename(dir_, saved);
    fs::create_directories(dir_);
    if (::mount("tmpfs", dir_.c_str(), "tmpfs", 0, "size=64m") != 0) {
      why_ = std::string("mount -t tmpfs failed: ") + std::strerror(errno);
      fs::remove(dir_);
      fs::rename(saved, dir_);
      return;
    }
    mounted_ = true;
    fs::copy(saved, dir_, fs::copy_options::recursive);
    fs::remove_all(saved);
  }
  ~FullDisk() {
    if (mounted_) ::umount2(dir_.c_str(), MNT_DETACH);
  }
  const std::string& WhyNot() const { return why_; }
  // Writes a filler file until the file system has no byte left.
  void Fill() {
    const int fd = ::open((dir_ + "/FILLER").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    const std::vector<char> block(4096, 'x');
    while (::write(fd, block.data(), block.size()) > 0) {
    }
    while (::write(fd, block.data(), 1) > 0) {
    }
    ::close(fd);
    const int probe = ::open((dir_ + "/PROBE").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(probe, 0);
    EXPECT_LT(::write(probe, "x", 1), 1) << "the disk is not full";
    ::close(probe);
    fs::remove(dir_ + "/PROBE");
  }

 private:
  std::string dir_;
  std::string why_;
  bool mounted_ = false;
};

// The disk fills while the caller sits at the selector: the save cannot
// write its temporary file. The door ends with the run-time error's number,
// the old RUMOUR.DAT stays, no temporary file is left, and EXITINFO.BBS
// (rewritten in place, no new space needed) is written back. With the whole BBS full the
// log line cannot be added (the log never stops the door); with only the
// door's directory full it names the same error.
TEST(FaultInjectionE2E, DiskFullDuringTheSave) {
  for (bool wholeBbs : {false, true}) {
    SCOPED_TRACE(wholeBbs ? "the whole BBS on the full disk" : "the door's directory on the full disk");
    e2e::DoorBbs bbs("full");
    const std::string old = HundredRumours();
    std::ofstream(bbs.DoorDir() + "RUMOUR.DAT", std::ios::binary) << old;
    const std::string before = bbs.FreshNodeFiles(1);
    FullDisk doorDisk(bbs.DoorDir());
    if (!doorDisk.WhyNot().empty()) GTEST_SKIP() << doorDisk.WhyNot();
    std::unique_ptr<FullDisk> bbsDisk;
    if (wholeBbs) bbsDisk = std::make_unique<FullDisk>(bbs.Root() + "/bbs");
    e2e::DoorCall call(bbs, 1);
    ASSERT_EQ(e2e::PlayToTheSelector(call, kRumour), "");
    doorDisk.Fill();
    if (bbsDisk) bbsDisk->Fill();
    call.Caller().Send("\r");
    const int code = call.WaitExit(15000);
    EXPECT_GT(code, 0) << call.Diagnostics();
    EXPECT_NE(code, 128 + SIGKILL);
    EXPECT_EQ(bbs.Rumours(), old);
    EXPECT_EQ(e2e::LeftSaveFiles(bbs.DoorDir()), "");
    EXPECT_EQ(e2e::WrittenBackProblem(before, bbs.ExitInfo(1)), "");
    EXPECT_FALSE(fs::exists(bbs.Ra() + "UserDoes.1"));
    const std::string log = e2e::ReadFile(bbs.Ra() + "RA.LOG");
    std::smatch m;
    if (wholeBbs) {
      EXPECT_EQ(log.find("Runtime error"), std::string::npos) << log;
    } else {
      ASSERT_TRUE(std::regex_search(log, m, std::regex("Runtime error ([0-9]+) at [0-9A-F]{4}:[0-9A-F]{4} within door")))
          << log;
      EXPECT_EQ(code, std::stoi(m[1].str()));
    }
  }
}

// Another process holds EXITINFO.BBS locked against everyone (a write lock
// over the whole file, as a deny-all open elsewhere takes it) when the door
// writes it back: the door says so to the caller and ends with 0, the file
// as the BBS wrote it. Meanwhile a second node's call ends on a dropped line
// and other nodes keep writing USERON.BBS and the log: every log line stays
// whole and that node's record is written back.
TEST(FaultInjectionE2E, ExitInfoLockedByAnotherProcess) {
  e2e::DoorBbs bbs("locked", 4);
  const std::string before1 = bbs.FreshNodeFiles(1);
  const std::string before2 = bbs.FreshNodeFiles(2);
  e2e::DoorCall locked(bbs, 1);
  e2e::DoorCall dropped(bbs, 2);
  ASSERT_EQ(e2e::PlayToTheSelector(locked, kRumour), "");
  ASSERT_TRUE(dropped.Caller().WaitFor("Enter Rumour")) << dropped.Diagnostics();

  const int fd = ::open((bbs.NodeDir(1) + "EXITINFO.BBS").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  struct flock whole {};
  whole.l_type = F_WRLCK;
  whole.l_whence = SEEK_SET;
  ASSERT_EQ(::fcntl(fd, F_OFD_SETLK, &whole), 0) << std::strerror(errno);

  std::atomic<bool> stop{false};
  const std::string otherLine = "> 22-Dec 12:00 RA03 A line from node 3 of the same BBS\r\n";
  std::thread otherNodes([&] {
    const std::string record = e2e::ReadFile(bbs.Ra() + "USERON.BBS");
    while (!stop) {
      std::ofstream(bbs.Ra() + "RA.LOG", std::ios::binary | std::ios::app) << otherLine;
      std::fstream userOn(bbs.Ra() + "USERON.BBS", std::ios::binary | std::ios::in | std::ios::out);
      // Nodes 3 and 4 rewrite their own records in place.
      for (int node = 3; node <= 4; ++node) {
        userOn.seekp(static_cast<std::streamoff>(useron::kSize) * (node - 1));
        userOn.write(record.data(), static_cast<std::streamsize>(useron::kSize));
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  dropped.Caller().Close();
  locked.Caller().Send("\r");
  const int lockedCode = locked.WaitExit(15000);
  const int droppedCode = dropped.WaitExit(15000);
  stop = true;
  otherNodes.join();
  ::close(fd);

  // The port is released before the write-back, so the door's message about
  // the file goes to the sysop's screen only.
  EXPECT_EQ(lockedCode, 0) << locked.Diagnostics();
  EXPECT_EQ(bbs.ExitInfo(1), before1);
  EXPECT_EQ(bbs.Rumours(), AfterSave("", kRumour));

  EXPECT_EQ(droppedCode, 0) << dropped.Diagnostics();
  EXPECT_EQ(e2e::WrittenBackProblem(before2, bbs.ExitInfo(2)), "");
  const std::string log = e2e::ReadFile(bbs.Ra() + "RA.LOG");
  std::size_t carrierLost = 0, at = 0;
  while (at < log.size()) {
    const std::size_t end = log.find("\r\n", at);
    ASSERT_NE(end, std::string::npos) << "a line without its end: " << log.substr(at);
    const std::string line = log.substr(at, end + 2 - at);
    if (line != otherLine) {
      EXPECT_TRUE(std::regex_match(line, std::regex("> [0-9]{2}-[A-Za-z]{3} [0-9]{2}:[0-9]{2}:[0-9]{2} RA0[12] Carrier lost\\.\r\n")))
          << line;
      ++carrierLost;
    }
    at = end + 2;
  }
  // Only the dropped line's: the door whose write-back failed lost no carrier.
  EXPECT_EQ(carrierLost, 1u) << log;
}

// A caller who never reads: the door's line fills up (small socket buffers)
// on the title. The door must still notice the line dropping, the BBS's
// stop request and the caller's time running out, and end with 0, without
// spinning while it waits.
enum class NeverReadEnd { kLineDrop, kSigterm, kTimeUp };

std::string CallerWhoNeverReads(NeverReadEnd end) {
  e2e::DoorBbs bbs("noread", 1, end == NeverReadEnd::kTimeUp ? 1 : 60);
  const std::string before = bbs.FreshNodeFiles(1);
  e2e::DoorCallOptions options;
  options.doorSendBuffer = 2048;
  options.callerReceiveBuffer = 2048;
  e2e::DoorCall call(bbs, 1, options);
  // Time for the door to fill the line and block on it.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  const long cpuBefore = e2e::CpuTicks(call.Door().Pid());
  std::this_thread::sleep_for(std::chrono::milliseconds(2000));
  const long cpuAfter = e2e::CpuTicks(call.Door().Pid());
  if (!call.Door().Running()) return "the door ended on its own before the fault";
  std::string problems;
  // 100 ticks a second: a door spinning would use most of the 200.
  if (cpuBefore < 0 || cpuAfter - cpuBefore > 40)
    problems += "CPU ticks while blocked: " + std::to_string(cpuAfter - cpuBefore) + "\n";
  int code = -1;
  switch (end) {
    case NeverReadEnd::kLineDrop:
      call.Caller().Close();
      code = call.Door().Wait(8000);
      break;
    case NeverReadEnd::kSigterm:
      call.Door().Signal(SIGTERM);
      code = call.Door().Wait(8000);
      break;
    case NeverReadEnd::kTimeUp:
      code = call.Door().Wait(75000);  // the caller's one minute
      break;
  }
  if (code != 0) problems += "exit code " + std::to_string(code) + "\n";
  if (code >= 0) {
    std::string expected = before;
    const std::string after = bbs.ExitInfo(1);
    if (end == NeverReadEnd::kTimeUp && after.size() >= exitinfo::kSize && expected.size() >= exitinfo::kSize) {
      // The minute charged is the point of this end: the time fields may move.
      for (uint16_t offset : {exitinfo::timeLimit.offset, exitinfo::elapsed.offset})
        expected.replace(offset, 2, after, offset, 2);
    }
    const std::string written = e2e::WrittenBackProblem(expected, after);
    if (!written.empty()) problems += "EXITINFO.BBS: " + written + "\n";
  }
  return problems.empty() ? "" : problems + call.Diagnostics();
}

TEST(FaultInjectionE2E, CallerWhoNeverReadsThenDropsTheLineOrIsStopped) {
  const std::vector<std::function<std::string()>> tasks = {
      [] { return CallerWhoNeverReads(NeverReadEnd::kLineDrop); },
      [] { return CallerWhoNeverReads(NeverReadEnd::kSigterm); }};
  const std::vector<std::string> results = RunConcurrently(tasks);
  EXPECT_EQ(results[0], "") << "line drop";
  EXPECT_EQ(results[1], "") << "SIGTERM";
}

// With the line full and the carrier up the door's output stands still; the
// caller's minute runs out meanwhile. The line counts as lost once the output
// has not moved for a minute, so the door ends, never hangs (it takes a minute).
TEST(FaultInjectionE2E, CallerWhoNeverReadsThenTimeIsUp) {
  EXPECT_EQ(CallerWhoNeverReads(NeverReadEnd::kTimeUp), "");
}

}  // namespace
