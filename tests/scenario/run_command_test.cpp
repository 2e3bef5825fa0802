// Running a child program from inside a call: what the child finds on disk,
// what it receives as arguments, what the door takes back afterwards.
#include "door/child_programs.h"

#include <gtest/gtest.h>

#include "comm/door_console.h"
#include "comm/screen_services.h"
#include "core/door_exit.h"
#include "door/exit_handler.h"
#include "door/start_door.h"
#include "services/language.h"
#include "support/bbs_fixture.h"
#include "sysop/watchdog_state.h"

using namespace qova::rt;

namespace {

using bbstest::BbsTest;

// What the fake child saw when it ran.
struct ChildView {
  // Filled inside the host's child hook and kept by value, so the checks can run after the door
  // has ended and its files have changed again.
  platform::ChildCommand command;
  ExitInfoImage exitInfoOnDisk;
  UserOnImage userOnOnDisk;
  int deinitsBefore = 0;
  std::string cwd;
};

class RunCommandTest : public BbsTest {
 protected:
  // This body runs before the base class removes the directory and the host goes, so the console
  // and the language file are let go while both still exist.
  ~RunCommandTest() override {
    RestoreLocalConsole();
    CloseLanguage();
  }

  // Sets up node 2 of 2 with 30 minutes. The tests count from these values, and a baud of 0 means
  // a local call with no caller connected.
  void Start(uint16_t baud, const char* name = "John Smith") {
    bbstree::TreeOptions o;
    o.baud = baud;
    o.name = name;
    o.nodes = 2;
    o.node = 2;
    o.minutes = 30;
    o.statusPage = 1;
    MakeTree(o);
    if (baud) host_.ConnectCaller(0);
    // The files are read before childBody runs, so a view shows what the door wrote and not what
    // the child then changed.
    host_.onChild = [this](const platform::ChildCommand& c) {
      ChildView v;
      v.command = c;
      std::string e = bbstest::ReadFile(tree_.exitInfoFile);
      // The smaller of the two sizes bounds the copy, so a short or missing file leaves the rest
      // of the image at its initial value.
      std::copy_n(e.begin(), std::min(e.size(), exitinfo::kSize), v.exitInfoOnDisk.Raw().begin());
      std::string u = bbstest::ReadFile(tree_.userOnFile);
      // Node 2's record is the second in the file, so it starts at kSize and needs 2 * kSize
      // bytes. With a shorter file the image stays as constructed.
      if (u.size() >= 2 * useron::kSize)
        std::copy_n(u.begin() + useron::kSize, useron::kSize, v.userOnOnDisk.Raw().begin());
      v.deinitsBefore = host_.DeinitCount();
      v.cwd = host_.Files().CurrentDir();
      if (childBody) childBody();
      seen.push_back(v);
      return true;
    };
  }

  // Runs the door's start-up, then body, through the program's one handler.
  int Run(const std::function<void()>& body) {
    return RunDoorProgram([&] {
      InitRuntime();
      StartDoor();
      body();
    });
  }

  // Reads the whole record, changes it and writes it back, so the fields that change leaves alone
  // keep what the door wrote.
  void ChangeExitInfoOnDisk(const std::function<void(ExitInfoImage&)>& change) {
    ExitInfoImage e;
    std::string b = bbstest::ReadFile(tree_.exitInfoFile);
    std::copy_n(b.begin(), std::min(b.size(), exitinfo::kSize), e.Raw().begin());
    change(e);
    bbstest::WriteFile(tree_.exitInfoFile, bbstest::Bytes(e));
  }

  // Looked up when the child runs, so a test may set it after Start. Left empty, the child only
  // records its view.
  std::function<void()> childBody;
  std::vector<ChildView> seen;
};

TEST_F(RunCommandTest, ChildGetsTheCallersDataAndTheDoorTakesItsChangesBack) {
  Start(0);
  childBody = [this] { ChangeExitInfoOnDisk([](ExitInfoImage& e) { e.Set(exitinfo::timeLimit, 99); }); };
  int code = Run([] {
    // The tree was made with 30 minutes, so 25 on disk can only come from a write before the
    // child, and 99 in memory only from a reread after it.
    door.exitInfo.Set(exitinfo::timeLimit, 25);  // the door's own change, not yet on disk
    RunCommand(PString("DOOR.EXE *N *B *F"));
    EXPECT_EQ(door.exitInfo.Get(exitinfo::timeLimit), 99);  // reread after the child
  });
  EXPECT_EQ(code, 0);
  ASSERT_EQ(seen.size(), 1u);
  const ChildView& v = seen[0];
  EXPECT_EQ(v.command.program, "DOOR.EXE");
  // In order, *N gave the node, *B the baud and *F the first name, as set by Start.
  EXPECT_EQ(v.command.args, (std::vector<std::string>{"2", "0", "John"}));
  EXPECT_FALSE(v.command.interactiveShell);
  EXPECT_EQ(v.exitInfoOnDisk.Get(exitinfo::timeLimit), 25);  // written before the child
  EXPECT_EQ(v.userOnOnDisk.Get(useron::name), PString("John Smith"));
  // NodeDir ends in a separator and the current directory does not, hence the added slash.
  EXPECT_EQ(v.cwd + "/", NodeDir(2));  // the start directory
}

TEST_F(RunCommandTest, ChildTimeCostsTheCallerNothing) {
  Start(0);
  // Moves the host's clock on by ten minutes; charged to the caller, they would bring the limit
  // from 30 to 20.
  childBody = [this] { host_.AdvanceMs(10 * 60 * 1000); };
  uint16_t before = 0, after = 0;
  int16_t elapsedBefore = 0, elapsedAfter = 0;
  Run([&] {
    before = door.exitInfo.Get(exitinfo::timeLimit);
    elapsedBefore = door.exitInfo.Get(exitinfo::elapsed);
    RunCommand(PString("PROG"));
    // Without this wait the values would be read before the door had polled the clock again, and a
    // wrong charge could go unseen.
    DelayPolling(2000);  // the door polls again after the child
    after = door.exitInfo.Get(exitinfo::timeLimit);
    elapsedAfter = door.exitInfo.Get(exitinfo::elapsed);
    EXPECT_LT(sysop::WatchdogStateForTest().inactivityTicks, 1092);
  });
  EXPECT_EQ(after, before);
  EXPECT_EQ(elapsedAfter, elapsedBefore);
}

TEST_F(RunCommandTest, RemotePortIsReleasedForTheChildUnlessKept) {
  Start(38400);
  Run([&] {
    RunCommand(PString("PROG *F"));
    RunCommand(PString("PROG *H*L"));
  });
  ASSERT_EQ(seen.size(), 2u);
  // The count runs on through the whole call, so a second release before the second child would
  // show as 2.
  EXPECT_EQ(seen[0].deinitsBefore, 1);  // released before the first child
  EXPECT_EQ(seen[1].deinitsBefore, 1);  // *H: the second child ran with the port open
  EXPECT_EQ(seen[1].command.args, (std::vector<std::string>{"Smith"}));
}

TEST_F(RunCommandTest, ChatWishClearedByTheHashCode) {
  Start(0);
  childBody = [this] { ChangeExitInfoOnDisk([](ExitInfoImage& e) { e.Set(exitinfo::wantsChat, true); }); };
  // Both flags start opposite to what is expected, so the test fails if the body never reaches its
  // assignments.
  bool wishAfterPlain = false, wishAfterHash = true;
  Run([&] {
    RunCommand(PString("X"));
    wishAfterPlain = door.exitInfo.Get(exitinfo::wantsChat);
    RunCommand(PString("X *#"));
    wishAfterHash = door.exitInfo.Get(exitinfo::wantsChat);
  });
  EXPECT_TRUE(wishAfterPlain);
  EXPECT_FALSE(wishAfterHash);
}

TEST_F(RunCommandTest, HostileNamesStayPlainTextInsideOneArgument) {
  Start(0, "Bob; touch /tmp/pwned");
  Run([] {
    RunCommand(PString("PROG *F *L"));
    RunCommand(PString("PROG *L"));
  });
  ASSERT_EQ(seen.size(), 2u);
  // The name is split at its first space only. What follows is the last name and stays one
  // argument, although it holds a space itself.
  EXPECT_EQ(seen[0].command.args, (std::vector<std::string>{"Bob;", "touch /tmp/pwned"}));
  EXPECT_EQ(seen[1].command.args, (std::vector<std::string>{"touch /tmp/pwned"}));
  EXPECT_EQ(host_.Children().size(), 2u);  // nothing else ran
}

TEST_F(RunCommandTest, CommandInterpreterAloneIsAnInteractiveShell) {
  Start(0);
  host_.SetEnv("COMSPEC", "/bin/sh");
  Run([] { RunCommand(PString("*C")); });
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].command.program, "/bin/sh");
  EXPECT_TRUE(seen[0].command.interactiveShell);
}

TEST_F(RunCommandTest, ShellKeyWithoutComspecStartsNothing) {
  Start(0);
  // COMSPEC is not set here, unlike in the test above. The hook adds to seen on each run, so an
  // empty list means no child ran.
  Run([] { RunCommand(PString("*C")); });
  EXPECT_TRUE(seen.empty());
}

}  // namespace
