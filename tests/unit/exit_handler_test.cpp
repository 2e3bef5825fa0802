// The exit handler on every way the door can end, through RunDoorProgram as
// the program runs it.
#include "door/exit_handler.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <regex>

#include "comm/door_console.h"
#include "core/door_exit.h"
#include "door/start_door.h"
#include "platform/host.h"
#include "qova/door.h"
#include "qova/shared_text_file.h"
#include "services/language.h"
#include "support/bbs_fixture.h"
#include "support/read_lock.h"

using namespace qova::rt;

namespace {

using bbstest::BbsTest;

class ExitHandlerTest : public BbsTest {
 protected:
  ~ExitHandlerTest() override {
    RestoreLocalConsole();
    CloseLanguage();
  }
  void SetUp() override {
    bbstree::TreeOptions o;
    o.nodes = 2;
    o.node = 2;
    o.statusPage = 4;
    MakeTree(o);
    before_ = bbstest::ReadFile(tree_.exitInfoFile);
    host_.SetClock(21, 7);
  }
  // Runs the door: start-up, then the body, through the one handler.
  int Run(const std::function<void()>& body) {
    return RunDoorProgram([&] {
      InitRuntime();
      StartDoor();
      body();
    });
  }
  std::string UserDoes() const { return tree_.raDir + "UserDoes.2"; }
  std::string Log() const { return bbstest::ReadFile(tree_.logFile); }
  ExitInfoImage OnDisk() const {
    ExitInfoImage e;
    std::string b = bbstest::ReadFile(tree_.exitInfoFile);
    std::copy(b.begin(), b.begin() + std::min(b.size(), e.kSize), e.Raw().begin());
    return e;
  }
  bool ScreenHas(const std::string& text) const {
    for (int row = 1; row <= 25; ++row)
      if (host_.RowText(row).find(text) != std::string::npos) return true;
    return false;
  }
  std::string before_;
};

TEST_F(ExitHandlerTest, NormalEndWritesTheRecordBackAndTidiesUp) {
  bool userDoesDuringCall = false;
  int code = Run([&] {
    userDoesDuringCall = std::filesystem::exists(UserDoes());
    door.exitInfo.Set(exitinfo::timeLimit, 42);
    ASSERT_EQ(host_.Files().ChangeDir(tree_.raDir), 0);  // the application wandered off
  });
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(userDoesDuringCall);
  EXPECT_FALSE(std::filesystem::exists(UserDoes()));
  ExitInfoImage e = OnDisk();
  EXPECT_EQ(e.Get(exitinfo::timeOfCreation), PString("21:07"));
  EXPECT_EQ(e.Get(exitinfo::timeLimit), 42);
  EXPECT_EQ(e.Get(exitinfo::statusLine), 4);  // the caller's page, not "none"
  EXPECT_FALSE(comm::ConsoleInstalled());
  EXPECT_EQ(host_.Files().CurrentDir() + "/", NodeDir(2));
  EXPECT_EQ(Log().find("Runtime error"), std::string::npos);
  EXPECT_EQ(host_.SpeakerOffs(), 1);  // the handler ran once
  // The status rows are blank.
  EXPECT_EQ(host_.RowText(24), std::string(80, ' '));
  EXPECT_EQ(host_.RowText(25), std::string(80, ' '));
}

TEST_F(ExitHandlerTest, EndDoorFromTheRuntimeEndsWithItsCode) {
  int code = Run([] { EndDoor(0); });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(OnDisk().Get(exitinfo::timeOfCreation), PString("21:07"));
  EXPECT_FALSE(std::filesystem::exists(UserDoes()));
}

TEST_F(ExitHandlerTest, FatalErrorIsLoggedAndTheRecordStillGoesBack) {
  int code = Run([] { RunError(101); });
  EXPECT_EQ(code, 101);
  EXPECT_EQ(OnDisk().Get(exitinfo::timeOfCreation), PString("21:07"));
  const std::string log = Log();
  std::size_t at = log.find("Runtime error 101 at ");
  ASSERT_NE(at, std::string::npos) << log;
  // The location keeps the form XXXX:XXXX of upper-case hexadecimal digits.
  std::string rest = log.substr(at + 21);
  ASSERT_GE(rest.size(), 9u);
  for (int i : {0, 1, 2, 3, 5, 6, 7, 8})
    EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(rest[i])) || (rest[i] >= 'A' && rest[i] <= 'F')) << rest;
  EXPECT_EQ(rest[4], ':');
  EXPECT_EQ(rest.substr(9, 30), " within door, back to the BBS.");
  EXPECT_FALSE(std::filesystem::exists(UserDoes()));
  // The run-time's own report on the local side.
  EXPECT_NE(host_.Echoed().find("Runtime error 101 at "), std::string::npos);
}

// A fatal error from a failed host call: the log line and the screen stay
// as for any run-time error; the host's detail (errno, call, path) goes to
// standard error and, with DOOR_TRACE set, to the sysop's trace beside the
// error's place in the source. An error of the door's own has no detail.
TEST_F(ExitHandlerTest, HostErrorDetailGoesToStandardErrorAndTheTraceOnly) {
  const std::string trace = NodeDir(2) + "door-trace.txt";
  host_.SetEnv("DOOR_TRACE", trace);
  const std::string missing = NodeDir(2) + "NOSUCH.DAT";
  int code = Run([&] {
    int handle = -1;
    CheckIo(platform::TheFiles().OpenFile(missing, platform::Access::kRead, platform::Share::kDenyNone, &handle));
  });
  EXPECT_EQ(code, 2);
  const std::string detail = "open " + missing + ": " + std::strerror(ENOENT) + " (errno 2)";
  const std::string log = Log();
  EXPECT_NE(log.find("within door, back to the BBS.\r\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("errno"), std::string::npos) << log;
  EXPECT_FALSE(ScreenHas("errno"));
  EXPECT_NE(host_.Echoed().find("Runtime error 2 at "), std::string::npos) << host_.Echoed();
  EXPECT_NE(host_.Echoed().find("  " + detail + "\r\n"), std::string::npos) << host_.Echoed();
  const std::string traced = bbstest::ReadFile(trace);
  std::smatch m;
  EXPECT_TRUE(std::regex_search(traced, m, std::regex("^Runtime error 2 at [0-9A-F]{4}:[0-9A-F]{4} \\(.*exit_handler_test\\.cpp:[0-9]+\\): ")))
      << traced;
  EXPECT_NE(traced.find(detail + "\n"), std::string::npos) << traced;

  std::filesystem::remove(trace);
  EXPECT_EQ(Run([] { RunError(101); }), 101);
  EXPECT_EQ(host_.Echoed().find("DOS error"), std::string::npos) << host_.Echoed();
  EXPECT_EQ(bbstest::ReadFile(trace).find(": "), std::string::npos) << bbstest::ReadFile(trace);
}

// A shared text file's fatal I/O failure is traced at the door's own call,
// not inside the kit.
TEST_F(ExitHandlerTest, ASharedTextFileFailureIsTracedAtTheDoorsCall) {
  const std::string trace = NodeDir(2) + "door-trace.txt";
  host_.SetEnv("DOOR_TRACE", trace);
  int line = 0;
  const int code = Run([&] {
    std::filesystem::create_directory(qova::DoorDirectory() + "WALL.DAT");  // not a file: reading it fails
    const qova::SharedTextFile wall("WALL.DAT", "WALL.LCK");
    line = __LINE__ + 1;
    wall.ReadLines(10);
  });
  EXPECT_NE(code, 0);
  const std::string traced = bbstest::ReadFile(trace);
  EXPECT_NE(traced.find("exit_handler_test.cpp:" + std::to_string(line) + ")"), std::string::npos) << traced;
}

TEST_F(ExitHandlerTest, LocalCallNeverTouchesTheSerialDriver) {
  EXPECT_EQ(Run([] {}), 0);
  EXPECT_EQ(host_.FossilCalls(), 0);
}

TEST_F(ExitHandlerTest, EndBeforeTheDoorStartedOnlyGoesBackToTheStartDirectory) {
  host_.UnsetEnv("RA");  // no BBS: the door stops inside DetectBbs
  int code = Run([] { ADD_FAILURE() << "the door went on"; });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(bbstest::ReadFile(tree_.exitInfoFile), before_);
  EXPECT_EQ(host_.SpeakerOffs(), 1);
  EXPECT_EQ(host_.Files().CurrentDir() + "/", NodeDir(2));
}

TEST_F(ExitHandlerTest, UnreadableExitInfoAtStartWritesNothingBack) {
  std::filesystem::remove(tree_.exitInfoFile);
  int code = Run([] { ADD_FAILURE() << "the door went on"; });
  EXPECT_EQ(code, 0);
  EXPECT_FALSE(std::filesystem::exists(tree_.exitInfoFile));
  // The stop inside the handler ends the program there: nothing after it runs.
  EXPECT_EQ(host_.SpeakerOffs(), 0);
  EXPECT_FALSE(std::filesystem::exists(UserDoes()));  // the door stopped before announcing itself
}

// Another process holds a read lock on EXITINFO.BBS (mode 0644: any local
// user may) when the door writes it back: the record is not written, and
// besides the message on the door's screen, which nobody sees by then, the
// BBS's standard error and the activity log say so.
TEST_F(ExitHandlerTest, AWriteBackThatCannotGetItsLockSaysSo) {
  testlocks::ReadLockHolder other(tree_.exitInfoFile);
  ASSERT_TRUE(other.Holding());
  const int code = Run([] { door.exitInfo.Set(exitinfo::timeLimit, 42); });
  other.Release();
  EXPECT_EQ(code, 0);
  EXPECT_EQ(bbstest::ReadFile(tree_.exitInfoFile), before_);  // not written
  const std::string said = tree_.exitInfoFile + " was not written back (another process holds a lock on it)";
  EXPECT_NE(host_.StreamText(platform::Stream::kError).find("door: " + said + "\n"), std::string::npos)
      << host_.StreamText(platform::Stream::kError);
  EXPECT_NE(Log().find(said + "\r\n"), std::string::npos) << Log();
}

// A stop asked for inside the handler (EXITINFO.BBS gone by the end) ends
// the program at once with that code: the console is not put back, the
// activity file stays, and the handler does not run again.
TEST_F(ExitHandlerTest, StopInsideTheHandlerEndsAtOnce) {
  int code = Run([&] {
    std::filesystem::remove(tree_.exitInfoFile);
    RunError(101);
  });
  EXPECT_EQ(code, 0);
  EXPECT_FALSE(std::filesystem::exists(tree_.exitInfoFile));
  EXPECT_TRUE(std::filesystem::exists(UserDoes()));
  EXPECT_TRUE(comm::ConsoleInstalled());
  EXPECT_EQ(host_.SpeakerOffs(), 0);
  EXPECT_TRUE(ScreenHas("Please check this out and run again."));
  // The fatal error was logged before the stop; no run-time report after it.
  EXPECT_NE(Log().find("Runtime error 101 at "), std::string::npos);
  EXPECT_EQ(host_.Echoed().find("Runtime error 101 at "), std::string::npos);
}

// A fatal error of the handler's own (the start directory is gone) ends the
// program with that error's number.
TEST_F(ExitHandlerTest, FatalErrorInsideTheHandlerGivesItsNumber) {
  int code = Run([&] {
    door.startDir = PString((root_ / "gone").string());
  });
  EXPECT_EQ(code, platform::dos_error::kPathNotFound);
  EXPECT_EQ(OnDisk().Get(exitinfo::timeOfCreation), PString("21:07"));
  EXPECT_EQ(host_.SpeakerOffs(), 1);
}

}  // namespace
