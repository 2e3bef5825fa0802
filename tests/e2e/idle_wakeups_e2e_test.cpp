// What waiting and echoing cost the built door in system calls, counted by
// strace (a count, never a time): a door idle at the rumour prompt sleeps
// until something can happen instead of waking every clock tick, and a key
// the caller types costs about a read and a write, not a status look at the
// kernel's send queue on top.
//
// The door runs headless on a socket pair as COM1, with its sysop's seat
// offered (the listening socket is one more thing it waits on), under
// `strace -f -ttt`; the test notes the time around each phase and counts the
// door's calls that began inside it once the door has ended.
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/e2e_door.h"
#include "support/rumour_screens.h"
#include "support/syscall_trace.h"

namespace {

namespace fs = std::filesystem;

// The wall-clock seconds strace's -ttt stamps are in.
double Now() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// Calls counted by name, one line for a failure message.
std::string Summary(const std::map<std::string, int>& counts) {
  std::string s;
  for (const auto& [name, n] : counts) s += name + " " + std::to_string(n) + ", ";
  return s.empty() ? "none" : s;
}

class IdleWakeupsE2E : public ::testing::Test {
 protected:
  IdleWakeupsE2E() : root_(e2e::FreshDir("idle-wakeups")) {
    fs::create_directories(DoorDir());
    fs::copy_file(e2e::BinDir() + "/rumour", DoorDir() + "rumour");
  }
  ~IdleWakeupsE2E() override {
    door_.reset();
    fs::remove_all(root_);
  }
  std::string DoorDir() const { return (root_ / "doors" / "rumour").string() + "/"; }
  std::string Trace() const { return (root_ / "door.strace").string(); }

  // A one-node tree, the door started on it under strace at the rumour prompt.
  void StartAtThePrompt() {
    const std::string bbs = (root_ / "bbs").string();
    ASSERT_EQ(e2e::RunProgram({e2e::BinDir() + "/ra-files", "make", bbs, "--multi-node", "--baud", "38400"}), 0);
    std::vector<std::string> command = e2e::StraceCommand(Trace());
    const std::string strace = command[0];
    ASSERT_FALSE(strace.empty()) << "strace is not installed (scripts/deps lists it)";
    e2e::SocketLine line = e2e::MakeSocketPair();
    e2e::DoorOptions o;
    o.program = strace;
    o.args.assign(command.begin() + 1, command.end());
    o.args.push_back(DoorDir() + "rumour");
    o.cwd = bbs + "/node1";
    o.env = {{"RA", bbs + "/ra"}, {"DOOR_COM1", "fd:3"}, {"DOOR_LOCAL", "none"}};
    o.callerFd = line.door;
    o.stderrFile = (root_ / "door.stderr").string();
    door_ = std::make_unique<e2e::DoorProcess>(o);
    ::close(line.door);
    caller_ = std::make_unique<e2e::ByteReader>(line.caller);
    ASSERT_TRUE(caller_->WaitFor(e2e::kRumourPromptAnsi, 30000)) << e2e::ReadFile(o.stderrFile);
  }

  // Hangs up and waits for the door (and strace) to end, so the trace is whole.
  void HangUpAndReadTrace() {
    caller_->Close();
    ASSERT_GE(door_->Wait(30000), 0) << "the door did not end after the hang-up";
    events_ = e2e::ReadStraceFile(Trace());
    ASSERT_FALSE(events_.empty()) << "strace recorded nothing";
  }

  std::map<std::string, int> CallsBetween(double from, double to) const {
    return e2e::CountByName(events_, [&](const e2e::SyscallEvent& e) { return e.time >= from && e.time < to; });
  }
  static int Total(const std::map<std::string, int>& counts) {
    int n = 0;
    for (const auto& [name, k] : counts) n += k;
    return n;
  }

  fs::path root_;
  std::unique_ptr<e2e::DoorProcess> door_;
  std::unique_ptr<e2e::ByteReader> caller_;
  std::vector<e2e::SyscallEvent> events_;
};

// Four seconds at the prompt with nothing due: a door that woke every clock
// tick would make some 70 polls (and as many reads finding nothing) here.
TEST_F(IdleWakeupsE2E, ADoorIdleAtThePromptHardlyWakes) {
  ASSERT_NO_FATAL_FAILURE(StartAtThePrompt());
  const double from = Now();
  std::this_thread::sleep_for(std::chrono::seconds(4));
  const double to = Now();
  ASSERT_NO_FATAL_FAILURE(HangUpAndReadTrace());
  const std::map<std::string, int> calls = CallsBetween(from, to);
  EXPECT_LE(Total(calls), 8) << "calls in 4 s idle: " << Summary(calls);
  EXPECT_EQ(calls.count("accept4") ? calls.at("accept4") : 0, 0)
      << "the seat's socket is waited on, not asked: " << Summary(calls);
}

// Fifty keys typed one at a time, each echoed before the next: a typing
// caller's door waits in a poll on the line alone, reads the key without
// waiting and writes the echo, three calls a key, and changes no option of
// the BBS's socket on the way (a receive timeout set there would outlive a
// door that is killed). A status look at the send queue on every key would
// make four; a few polls on the way (the first key, a once-a-second look
// at everything, a pause on a loaded machine) stay well below that.
TEST_F(IdleWakeupsE2E, AKeyEchoedCostsAWaitAReadAndAWrite) {
  ASSERT_NO_FATAL_FAILURE(StartAtThePrompt());
  constexpr int kKeys = 50;
  const double from = Now();
  for (int i = 0; i < kKeys; ++i) {
    const std::string key(1, static_cast<char>('a' + i % 26));
    const std::size_t before = caller_->Received().size();
    caller_->Send(key);
    ASSERT_TRUE(caller_->WaitFor(key, 15000, before)) << "key " << i << " was not echoed";
  }
  const double to = Now();
  ASSERT_NO_FATAL_FAILURE(HangUpAndReadTrace());
  const std::map<std::string, int> calls = CallsBetween(from, to);
  const double perKey = static_cast<double>(Total(calls)) / kKeys;
  EXPECT_LE(perKey, 3.5) << "calls for " << kKeys << " keys: " << Summary(calls);
  EXPECT_GE(perKey, 2.0) << "the keys were not read and echoed one by one: " << Summary(calls);
  const auto count = [&](const char* name) { return calls.count(name) ? calls.at(name) : 0; };
  EXPECT_LE(count("poll"), kKeys + 5) << Summary(calls);
  EXPECT_EQ(count("setsockopt"), 0) << Summary(calls);
}

}  // namespace
