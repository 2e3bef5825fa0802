// Door start-up: the runtime's paths, finding the BBS, and StartDoor's whole
// run on a BBS tree.
#include "door/start_door.h"

#include <gtest/gtest.h>

#include "comm/door_console.h"
#include "comm/fossil_port.h"
#include "comm/key_input.h"
#include "core/door_exit.h"
#include "door/exit_handler.h"
#include "services/language.h"
#include "support/bbs_fixture.h"
#include "sysop/watchdogs.h"

using namespace qova::rt;

namespace {

using bbstest::BbsTest;

class StartDoorTest : public BbsTest {
 protected:
  ~StartDoorTest() override {
    RestoreLocalConsole();
    CloseLanguage();
  }
  // InitRuntime, then StartDoor; the door's end (if any) as its exit code.
  std::optional<int> Start() {
    InitRuntime();
    try {
      StartDoor();
    } catch (const DoorExit& e) {
      return e.code;
    }
    return std::nullopt;
  }
};

TEST_F(StartDoorTest, RuntimePathsFromTheProgramAndTheCurrentDirectory) {
  MakeTree();
  InitRuntime();
  EXPECT_EQ(door.doorDir, PString((root_ / "doors" / "rumour").string() + "/"));
  EXPECT_EQ(door.startDir.str() + "/", NodeDir(1));
  EXPECT_EQ(door.startDirSlash, PString(NodeDir(1)));
  EXPECT_EQ(door.comPort, 0);
  EXPECT_EQ(door.nodeNumber, 1);
  EXPECT_TRUE(comm::HotKeysEnabled());
  EXPECT_TRUE(InactivityCounting());
  EXPECT_FALSE(door.doorStarted);
}

TEST_F(StartDoorTest, DoorDirectoryFromDosAndHostProgramPaths) {
  struct Case { const char* program; const char* doorDir; };
  const Case cases[] = {
      {"C:\\DOORS\\RUMOUR\\RUMOUR.EXE", "C:\\DOORS\\RUMOUR\\"},
      {"/usr/local/bin/rumour", "/usr/local/bin/"},
      {"/rumour", "/"},
  };
  for (const Case& c : cases) {
    host_.SetProgramPath(c.program);
    InitRuntime();
    EXPECT_EQ(door.doorDir, PString(c.doorDir)) << c.program;
  }
}

TEST_F(StartDoorTest, StartedFromTheRootKeepsOneSeparator) {
  ASSERT_EQ(host_.Files().ChangeDir("/"), 0);
  InitRuntime();
  EXPECT_EQ(door.startDir, PString("/"));
  EXPECT_EQ(door.startDirSlash, PString("/"));
}

TEST_F(StartDoorTest, ProbeLooksInTheCurrentDirectoryThenTheVariable) {
  MakeTree();
  EXPECT_TRUE(ProbeBbsFile("Config.RA", "RA"));  // through RA, whatever the case on disk
  host_.UnsetEnv("RA");
  EXPECT_FALSE(ProbeBbsFile("Config.RA", "RA"));
  bbstest::WriteFile(NodeDir(1) + "CONFIG.RA", "x");
  host_.OtherProcessActs();
  EXPECT_TRUE(ProbeBbsFile("Config.RA", "RA"));
}

TEST_F(StartDoorTest, NoBbsStopsBeforeTheScreenIsClearedAndWritesNothingBack) {
  MakeTree();
  host_.UnsetEnv("RA");
  const std::string before = bbstest::ReadFile(tree_.exitInfoFile);
  int code = RunDoorProgram([] {
    InitRuntime();
    StartDoor();
    ADD_FAILURE() << "the door went on";
  });
  EXPECT_EQ(code, 0);
  EXPECT_FALSE(door.doorStarted);
  EXPECT_EQ(door.bbsKind, kBbsNone);
  EXPECT_NE(host_.Echoed().find(" \xFE No BBS system detected, halting !"), std::string::npos);
  EXPECT_EQ(bbstest::ReadFile(tree_.exitInfoFile), before);
}

TEST_F(StartDoorTest, OldConfigIsAnIncompatibleVersion) {
  MakeTree();
  ConfigImage c = bbstree::MakeConfig({}, tree_.raDir, "RA.LOG");
  c.Set(config::versionId, 511);
  bbstree::WriteImage(tree_.configFile, c);
  EXPECT_EQ(Start(), 0);
  EXPECT_NE(host_.Echoed().find(" \xFE Incompatible Remote Access version"), std::string::npos);
  EXPECT_FALSE(door.doorStarted);
}

TEST_F(StartDoorTest, ConfigInTheCurrentDirectoryWithoutRa) {
  MakeTree();
  host_.UnsetEnv("RA");
  std::filesystem::copy_file(tree_.configFile, NodeDir(1) + "Config.RA");
  EXPECT_EQ(Start(), std::nullopt);
  EXPECT_EQ(door.raPath, PString(tree_.raDir));  // from CONFIG.RA's system path
  EXPECT_TRUE(door.doorStarted);
}

TEST_F(StartDoorTest, LocalCallOnAMultiNodeSystem) {
  bbstree::TreeOptions o;
  o.nodes = 2;
  o.node = 2;
  o.baud = 0;
  o.graphics = bbstree::Graphics::kAvatar;
  o.statusPage = 3;
  MakeTree(o);
  EXPECT_EQ(Start(), std::nullopt);
  EXPECT_TRUE(door.doorStarted);
  EXPECT_TRUE(door.localOnly);
  EXPECT_TRUE(door.exitInfoLoaded);
  EXPECT_EQ(door.exitInfoPath, PString(NodeDir(2) + "EXITINFO.BBS"));
  EXPECT_EQ(door.comPort, 0);  // DORINFO1.DEF says COM0 for a local call
  EXPECT_EQ(door.nodeNumber, 2);
  EXPECT_TRUE(door.ansi);
  EXPECT_TRUE(door.avatar);
  EXPECT_EQ(host_.FossilCalls(), 0);
  EXPECT_EQ(comm::SelectedPort(), comm::kNoPort);
  EXPECT_TRUE(comm::ConsoleInstalled());
  EXPECT_NE(CurrentTimeLeftWarning().target<StandardTimeLeftWarning>(), nullptr);
  EXPECT_NE(CurrentInactivityWarning().target<StandardInactivityWarning>(), nullptr);
  EXPECT_EQ(door.exitInfo.Get(exitinfo::statusLine), 3);
  EXPECT_EQ(bbstest::ReadFile(tree_.raDir + "UserDoes.2"), "Using a door created with QOVA v3.00\r\n");
  // The prompts kept for the chat and the shell, from the tree's ENGLISH.RAL.
  EXPECT_NE(door.chatStartText.str().find("Sysop breaking in for a chat:"), std::string::npos);
  EXPECT_EQ(door.shellLeaveText.substr(0, 2), PString("\r\n"));
  EXPECT_NE(door.shellLeaveText.str().find("The sysop has gone to DOS, please wait..."), std::string::npos);
  EXPECT_EQ(door.shellReturnText.substr(door.shellReturnText.size() - 2), PString("\r\n"));
}

TEST_F(StartDoorTest, SingleNodeTakesTheDropFilesFromTheRaDirectory) {
  MakeTree();  // single node: EXITINFO.BBS in the RA directory
  bbstest::WriteFile(NodeDir(1) + "EXITINFO.BBS", std::string(exitinfo::kSize, '\0'));  // a stale copy
  EXPECT_EQ(Start(), std::nullopt);
  EXPECT_EQ(door.exitInfoPath, PString(tree_.raDir + "EXITINFO.BBS"));
  EXPECT_EQ(door.exitInfo.Get(exitinfo::userName), PString("Joe Caller"));
  EXPECT_FALSE(std::filesystem::exists(tree_.raDir + "UserDoes.1"));
}

TEST_F(StartDoorTest, RemoteCallOpensTheCallersComPort) {
  bbstree::TreeOptions o;
  o.baud = 38400;
  o.comPort = 2;
  MakeTree(o);
  host_.ConnectCaller(1);
  EXPECT_EQ(Start(), std::nullopt);
  EXPECT_FALSE(door.localOnly);
  EXPECT_EQ(door.comPort, 2);
  EXPECT_EQ(comm::SelectedPort(), 1);
  EXPECT_EQ(host_.InitCount(), 1);
}

TEST_F(StartDoorTest, RemoteCallerWithoutANameGetsNoPort) {
  bbstree::TreeOptions o;
  o.baud = 2400;
  o.name = "";
  MakeTree(o);
  host_.ConnectCaller(0);
  Start();  // whether the door then goes on is the carrier watchdog's business
  EXPECT_TRUE(door.exitInfoLoaded);
  EXPECT_EQ(comm::SelectedPort(), comm::kNoPort);
  EXPECT_EQ(host_.InitCount(), 0);
}

TEST_F(StartDoorTest, MissingExitInfoEndsTheDoor) {
  MakeTree();
  std::filesystem::remove(tree_.exitInfoFile);
  EXPECT_EQ(Start(), 0);
  EXPECT_TRUE(door.doorStarted);
  EXPECT_FALSE(door.exitInfoLoaded);
}

// A line with the `auto` option: the caller's terminal is asked about with
// the emulation of the caller's record, before the door sends the caller a
// byte, what was found is kept and logged in one line; a line without it
// logs nothing, and a local call asks nothing at all.
TEST_F(StartDoorTest, TheCallersTerminalIsFoundOutBeforeTheFirstByte) {
  using Found = platform::CallerTerminal::Found;
  using Emulation = platform::CallerEmulation;
  struct Case {
    const char* what;
    bbstree::Graphics graphics;
    uint16_t baud;
    platform::CallerTerminal found;
    Emulation asked;
    const char* logged;  // nullptr: no line
  };
  const Case cases[] = {
      {"an xterm", bbstree::Graphics::kAnsi, 38400, {Found::kCursorReport, true, "XTERM-256COLOR", 100, 30},
       Emulation::kAnsi, "caller's terminal: XTERM-256COLOR, 100x30, UTF-8 by cursor report"},
      {"an AVATAR caller", bbstree::Graphics::kAvatar, 38400, {Found::kAvatar, false, "SYNCTERM", 80, 25},
       Emulation::kAvatar, "caller's terminal: SYNCTERM, 80x25, CP437 for AVATAR"},
      {"a plain caller", bbstree::Graphics::kPlain, 9600, {Found::kNoAnswer, false, "", 0, 0}, Emulation::kPlain,
       "caller's terminal: no terminal type, no window size, CP437, no answer"},
      {"a line without auto", bbstree::Graphics::kAnsi, 38400, {}, Emulation::kAnsi, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    bbstree::TreeOptions o;
    o.baud = c.baud;
    o.graphics = c.graphics;
    MakeTree(o);
    std::filesystem::remove(tree_.logFile);  // the tree of the case before shares it
    ResetDoor();
    host_.ConnectCaller(0);
    host_.ClearSent();
    host_.SetCallerTerminal(c.found);
    const int asked = host_.TerminalQuestions();
    ASSERT_EQ(Start(), std::nullopt);
    EXPECT_EQ(host_.TerminalQuestions(), asked + 1);
    EXPECT_EQ(host_.AskedEmulation(), c.asked);
    EXPECT_EQ(host_.SentBeforeTerminalQuestion(), 0u);
    EXPECT_FALSE(host_.Sent().empty());  // the door's first screen came after
    EXPECT_EQ(door.callerTerminal.found, c.found.found);
    EXPECT_EQ(door.callerTerminal.columns, c.found.columns);
    EXPECT_EQ(door.callerTerminal.rows, c.found.rows);
    const std::string log = bbstest::ReadFile(tree_.logFile);
    const std::size_t at = log.find("caller's terminal");
    if (c.logged) {
      EXPECT_NE(log.find(std::string(c.logged) + "\r\n"), std::string::npos) << log;
      EXPECT_EQ(log.find("caller's terminal", at + 1), std::string::npos) << "one line only: " << log;
    } else {
      EXPECT_EQ(at, std::string::npos) << log;
    }
    RestoreLocalConsole();
    CloseLanguage();
  }
  // A local call has no line to ask on.
  MakeTree();
  ResetDoor();
  host_.SetCallerTerminal({Found::kCursorReport, true, "XTERM", 80, 25});
  const int asked = host_.TerminalQuestions();
  ASSERT_EQ(Start(), std::nullopt);
  EXPECT_EQ(host_.TerminalQuestions(), asked);
  EXPECT_EQ(door.callerTerminal.found, Found::kNotAsked);
}

// A second StartDoor finds the BBS again but keeps the caller's record, so
// what the door changed still goes back to the BBS.
TEST_F(StartDoorTest, SecondCallKeepsTheCallersRecord) {
  MakeTree();
  ASSERT_EQ(Start(), std::nullopt);
  door.exitInfo.Set(exitinfo::timeLimit, 5);
  StartDoor();
  EXPECT_TRUE(door.doorStarted);
  EXPECT_TRUE(door.exitInfoLoaded);
  EXPECT_TRUE(door.configLoaded);
  EXPECT_EQ(door.exitInfo.Get(exitinfo::timeLimit), 5);
  EXPECT_EQ(door.exitInfo.Get(exitinfo::userName), PString("Joe Caller"));
}

}  // namespace
