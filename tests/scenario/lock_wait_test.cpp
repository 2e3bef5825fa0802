// The rumour door's save while another process holds a lock on RUMOUR.LCK
// (a descriptor of its own, as another user's or a stopped door's would
// be): the door tries again between its idle waits, so a hang-up and the
// BBS's stop end the call while it waits, a lock given up lets the save go
// through, and a lock held for good is given up after 30 seconds with a
// message and a log line. The virtual clock makes the 30 seconds short.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/rumour_door.h"
#include "door/exit_handler.h"
#include "platform/host.h"
#include "support/bbs_fixture.h"
#include "support/read_lock.h"

using namespace qova::rt;
using namespace rumour;

namespace {

namespace fs = std::filesystem;
using testlocks::ReadLockHolder;

// The test host, which lets the holder go once the virtual clock passes
// releaseAtMs (another process ending its save meanwhile).
class ReleasingHost : public platform::FakeHost {
 public:
  using FakeHost::FakeHost;
  void ReleaseTimeSlice(uint32_t ticks) override {
    FakeHost::ReleaseTimeSlice(ticks);
    if (holder && ElapsedMs() >= releaseAtMs) holder->Release();
  }
  using FakeHost::ReleaseTimeSlice;
  ReadLockHolder* holder = nullptr;
  uint64_t releaseAtMs = UINT64_MAX;
};

class LockWait : public ::testing::Test {
 protected:
  LockWait() : root_(bbstest::FreshDir("lock")) {
    bbstree::TreeOptions o;
    o.baud = 38400;
    tree_ = bbstree::MakeTree((root_ / "bbs").string(), o);
    fs::create_directories(DoorDir());
  }
  ~LockWait() override {
    platform::InstallHost(nullptr);
    fs::remove_all(root_);
  }

  // A fresh door on a fresh host: the BBS starts it for the caller, who
  // types a rumour and saves it (the save starts at about 3 s).
  void StartCall(ReleasingHost& host) {
    platform::InstallHost(&host);
    ResetDoor();
    host.SetProgramPath((DoorDir() / "rumour").string());
    host.SetEnv("RA", tree_.raDir);
    ASSERT_EQ(host.Files().ChangeDir(tree_.nodeDirs.at(0)), 0);
    host.ConnectCaller(0);
    host.CallerBytesAt(2000, "held up\r");
    host.CallerBytesAt(3000, "\r");
    host.SetTimeLimitMs(120000);
  }

  fs::path DoorDir() const { return root_ / "doors" / "rumour"; }
  std::vector<std::string> DoorDirNames() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(DoorDir())) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path root_;
  bbstree::Tree tree_;
};

TEST_F(LockWait, TheSaveWaitsBetweenIdleWaitsAndGivesUpAfterItsBound) {
  const std::string saved = std::string(26, ' ') + "held up\r\n";
  const struct {
    const char* what;
    std::function<void(ReleasingHost&)> during;
    int exitCode;
    std::string dat;         // RUMOUR.DAT afterwards
    uint64_t endsAfterMs;    // the virtual time the door ends, from .. to
    uint64_t endsBeforeMs;
    bool givenUp;            // the caller and the log are told of the bound
  } cases[] = {
      {"the caller hangs up", [](ReleasingHost& h) { h.DropCarrierAt(8000); }, 0, "", 8000, 9000, false},
      {"the BBS asks the door to stop", [](ReleasingHost& h) { h.RequestStopAt(8000); }, 0, "", 8000, 9000, false},
      {"the other lets go", [](ReleasingHost& h) { h.releaseAtMs = 8000; }, 0, saved, 8000, 60000, false},
      {"the other holds it for good", [](ReleasingHost&) {}, platform::dos_error::kLockViolation, "", 32900,
       34500, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case from the same start: no rumour, no log, a lock file of
    // mode 0644 that the other process holds a read lock on.
    fs::remove(DoorDir() / "RUMOUR.DAT");
    fs::remove(DoorDir() / "RUMOUR.LCK");
    fs::remove(tree_.logFile);
    ReadLockHolder other((DoorDir() / "RUMOUR.LCK").string());
    ASSERT_TRUE(other.Holding());
    ReleasingHost host(root_.string());
    StartCall(host);
    host.holder = &other;
    c.during(host);
    EXPECT_EQ(RunDoorProgram(RunRumourDoor), c.exitCode);
    EXPECT_EQ(bbstest::ReadFile((DoorDir() / "RUMOUR.DAT").string()), c.dat);
    // The new file made for the save went again.
    EXPECT_EQ(DoorDirNames(), (std::vector<std::string>{"RUMOUR.DAT", "RUMOUR.LCK"}));
    EXPECT_GE(host.ElapsedMs(), c.endsAfterMs);
    EXPECT_LT(host.ElapsedMs(), c.endsBeforeMs);
    const std::string told = "Another process holds RUMOUR.LCK locked: gave up waiting after 30 seconds.";
    EXPECT_EQ(host.Sent().find(told) != std::string::npos, c.givenUp);
    const std::string log = fs::exists(tree_.logFile) ? bbstest::ReadFile(tree_.logFile) : "";
    EXPECT_EQ(log.find("Gave up waiting for the lock of RUMOUR.LCK after 30 seconds") != std::string::npos, c.givenUp)
        << log;
    // The lock file, the door's user's own, is made the door's user's alone.
    struct stat st;
    ASSERT_EQ(::stat((DoorDir() / "RUMOUR.LCK").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    platform::InstallHost(nullptr);
  }
}

}  // namespace
