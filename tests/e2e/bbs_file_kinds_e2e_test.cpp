// The built door against BBS files that are not plain files, and against a
// wait the BBS's stop request must cut short: a FIFO where the BBS keeps a
// file never holds the door up, and SIGTERM ends a door that waits for the
// rumour store's lock another node holds.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "support/e2e_door.h"

namespace {

namespace fs = std::filesystem;

void PlantFifo(const std::string& path) {
  fs::remove(path);
  ASSERT_EQ(::mkfifo(path.c_str(), 0666), 0) << path << ": " << std::strerror(errno);
}

// EXITINFO.BBS that cannot be opened ends the door at once with exit code
// 0, and so does DORINFO1.DEF (without it the door knows no port for the
// caller: the driver refuses COM0). The other files are ones the door goes
// on without, so the call runs to its end and the rumour is saved.
TEST(BbsFileKindsE2E, AFifoAmongTheBbsFilesNeverHoldsTheDoorUp) {
  const struct {
    const char* file;
    bool endsTheDoor;
  } cases[] = {
      {"EXITINFO.BBS", true},
      {"DORINFO1.DEF", true},
      {"USERON.BBS", false},
      {"ENGLISH.RAL", false},
      {"NODE1.RA", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    e2e::DoorBbs bbs("fifo");
    bbs.FreshNodeFiles(1);
    const std::string node = bbs.NodeDir(1);
    const bool inNode = std::string(c.file) == "EXITINFO.BBS" || std::string(c.file) == "DORINFO1.DEF";
    PlantFifo((inNode ? node : bbs.Ra()) + c.file);
    e2e::DoorCall call(bbs, 1);
    if (c.endsTheDoor) {
      EXPECT_EQ(call.WaitExit(10000), 0) << call.Diagnostics();
      EXPECT_EQ(call.Caller().Received().find("Enter Rumour"), std::string::npos);
      continue;
    }
    const std::string played = e2e::PlayToTheSelector(call, "Past the FIFO");
    EXPECT_EQ(played, "");
    if (!played.empty()) continue;
    call.Caller().Send("\r");
    EXPECT_EQ(call.WaitExit(15000), 0) << call.Diagnostics();
    EXPECT_NE(bbs.Rumours().find("Past the FIFO\r\n"), std::string::npos);
  }
}

// Another node holds the store's lock for ever (a door stopped in the middle
// of its save): this door waits for it after the caller chose SAVE, and the
// BBS's SIGTERM ends it as a lost carrier would: exit code 0, "Carrier
// lost." in the log, EXITINFO.BBS written back, RUMOUR.DAT as it was.
TEST(BbsFileKindsE2E, SigtermEndsADoorWaitingForTheStoreLock) {
  e2e::DoorBbs bbs("lockwait");
  const std::string old = "                   An older rumour\r\n";
  {
    std::FILE* f = std::fopen((bbs.DoorDir() + "RUMOUR.DAT").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs(old.c_str(), f);
    std::fclose(f);
  }
  const std::string before = bbs.FreshNodeFiles(1);
  const int lockFd = ::open((bbs.DoorDir() + "RUMOUR.LCK").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  ASSERT_GE(lockFd, 0);
  struct flock fl;
  std::memset(&fl, 0, sizeof fl);
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  ASSERT_EQ(::fcntl(lockFd, F_OFD_SETLK, &fl), 0) << std::strerror(errno);

  e2e::DoorCall call(bbs, 1);
  ASSERT_EQ(e2e::PlayToTheSelector(call, "Held up by the lock"), "");
  call.Caller().Send("\r");
  // The door waits for the lock: it is still running a while later.
  EXPECT_EQ(call.WaitExit(700), -1) << call.Diagnostics();
  call.Door().Signal(SIGTERM);
  EXPECT_EQ(call.WaitExit(5000), 0) << call.Diagnostics();
  EXPECT_EQ(e2e::WrittenBackProblem(before, bbs.ExitInfo(1)), "");
  EXPECT_EQ(bbs.Rumours(), old);
  const std::string log = e2e::ReadFile(bbs.Ra() + "RA.LOG");
  EXPECT_NE(log.find("Carrier lost."), std::string::npos) << log;
  EXPECT_EQ(log.find("Runtime error"), std::string::npos) << log;
  ::close(lockFd);
}

}  // namespace
