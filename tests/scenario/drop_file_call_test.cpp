// A call from a board that writes DOOR32.SYS or DOOR.SYS, run whole on the
// test host: the caller's record comes from the drop file, the line from the
// descriptor it names, nothing of the board's is written, and a Remote
// Access tree beside such a file still wins when no argument is given.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>

#include "app/rumour_door.h"
#include "door/check_mode.h"
#include "door/exit_handler.h"
#include "support/bbs_fixture.h"

using namespace qova::rt;
using namespace rumour;

namespace {

namespace fs = std::filesystem;

// DOOR32.SYS of a telnet call on descriptor 5: "Ann Board", 100, the
// minutes and emulation given, node 2.
std::string Door32(int minutes, int emulation = 1) {
  return "2\r\n5\r\n38400\r\nTest Board 1.0\r\n1\r\nAnn Board\r\nAnn\r\n100\r\n" + std::to_string(minutes) +
         "\r\n" + std::to_string(emulation) + "\r\n2\r\n";
}

class BoardCall : public bbstest::BbsTest {
 protected:
  BoardCall() {
    fs::create_directories(DoorDir());
    fs::create_directories(BoardDir());
    host_.SetProgramPath(DoorDir() + "rumour");
    EXPECT_EQ(host_.Files().ChangeDir(BoardDir()), 0);
  }
  std::string DoorDir() const { return (root_ / "doors" / "rumour").string() + "/"; }
  std::string BoardDir() const { return (root_ / "board").string() + "/"; }
  std::string Rumours() const { return bbstest::ReadFile(DoorDir() + "RUMOUR.DAT"); }
  // A Remote Access tree whose node directory also holds a DOOR32.SYS;
  // returns the EXITINFO.BBS bytes the BBS left.
  std::string RemoteAccessTreeWithDoor32() {
    bbstree::TreeOptions o;
    o.baud = 38400;
    o.multiNode = true;
    MakeTree(o);
    bbstree::WriteText(NodeDir(1) + "DOOR32.SYS", Door32(45));
    return bbstest::ReadFile(tree_.exitInfoFile);
  }
  // The board's socket: descriptor 5, the caller on COM1.
  void BoardSocket() {
    host_.SetDescriptor(5, platform::DescriptorKind::kSocket);
    host_.ConnectCaller(0);
  }
};

TEST_F(BoardCall, Door32TelnetCallSavesTheRumourAndLeavesTheBoardsFilesAlone) {
  const std::string drop = Door32(45);
  bbstest::WriteFile(BoardDir() + "door32.sys", drop);  // lower case, as some boards write it
  BoardSocket();
  host_.CallerBytesAt(2000, "Drop file rumour\r");
  host_.CallerBytesAt(3000, "\r");
  EXPECT_EQ(RunDoorProgram(RunRumourDoor), 0);

  EXPECT_EQ(Rumours(), std::string(22, ' ') + "Drop file rumour\r\n");
  const platform::FakeHost::PortMapping line = host_.MappedPort(0);
  EXPECT_EQ(line.fd, 5);
  EXPECT_EQ(line.options, "telnet");
  EXPECT_EQ(bbstest::ReadFile(BoardDir() + "door32.sys"), drop);
  // Nothing else appeared in the node directory: no EXITINFO.BBS, no node files.
  int entries = 0;
  for (const auto& e : fs::directory_iterator(BoardDir())) entries += e.is_regular_file();
  EXPECT_EQ(entries, 1);
  EXPECT_EQ(door.nodeNumber, 2);
  EXPECT_NE(host_.Sent().find("Another Qel Production"), std::string::npos);
}

TEST_F(BoardCall, TheStatusLineShowsTheMinutesLeftAndTheWatchdogEndsTheCallThere) {
  bbstree::WriteText(BoardDir() + "DOOR32.SYS", Door32(2));
  BoardSocket();
  host_.SetTimeLimitMs(10 * 60 * 1000);
  EXPECT_EQ(RunDoorProgram(RunRumourDoor), 0);
  // The caller typed nothing: two minutes of time end the call before the
  // four minutes of inactivity would.
  EXPECT_GE(host_.ElapsedMs(), 2u * 60 * 1000);
  EXPECT_LT(host_.ElapsedMs(), 3u * 60 * 1000);
  EXPECT_NE(host_.Sent().find("Sorry, daily time limit exceeded"), std::string::npos);
  EXPECT_EQ(door.exitInfo.Get(exitinfo::userName), PString("Ann Board"));
}

// Page 1, drawn at start-up: the caller, the speed, the node and the time from line 9.
TEST_F(BoardCall, StatusLineShowsTheDropFilesCaller) {
  bbstree::WriteText(BoardDir() + "DOOR32.SYS", Door32(45, 2));
  BoardSocket();
  host_.SetTimeLimitMs(3000);
  EXPECT_THROW(RunDoorProgram(RunRumourDoor), platform::FakeHostTimeout);
  EXPECT_NE(host_.RowText(24).find("Ann Board of  at 38400 bps"), std::string::npos) << host_.RowText(24);
  EXPECT_NE(host_.RowText(24).find("[Line: 2]"), std::string::npos) << host_.RowText(24);
  EXPECT_NE(host_.RowText(25).find("Security: 100   Time: 45 mins"), std::string::npos) << host_.RowText(25);
  EXPECT_NE(host_.RowText(25).find("[AVT]"), std::string::npos) << host_.RowText(25);
}

// What DOOR_COM1 makes of the descriptor DOOR32.SYS names: options only are
// its options (telnet only when given), a whole mapping leaves it alone.
struct DoorComCase {
  const char* label;
  const char* env;  // "" unset
  int fd;
  std::string options;
};
void PrintTo(const DoorComCase& c, std::ostream* os) { *os << c.label; }

class BoardCallDoorCom : public BoardCall, public ::testing::WithParamInterface<DoorComCase> {};

TEST_P(BoardCallDoorCom, OptionsOnlyApplyToTheDropFilesDescriptor) {
  const DoorComCase& c = GetParam();
  bbstree::WriteText(BoardDir() + "DOOR32.SYS", Door32(45));
  if (*c.env) host_.SetEnv("DOOR_COM1", c.env);
  BoardSocket();
  host_.CallerBytesAt(2000, "\r");
  EXPECT_EQ(RunDoorProgram(RunRumourDoor), 0);
  EXPECT_EQ(host_.MappedPort(0).fd, c.fd);
  EXPECT_EQ(host_.MappedPort(0).options, c.options);
}

INSTANTIATE_TEST_SUITE_P(DoorCom, BoardCallDoorCom,
                         ::testing::Values(DoorComCase{"unset", "", 5, "telnet"},
                                           DoorComCase{"telnet_auto", "telnet,auto", 5, "telnet,auto"},
                                           DoorComCase{"utf8_alone_is_raw", "utf8", 5, "utf8"},
                                           DoorComCase{"a_whole_mapping_wins", "fd:5,telnet", -1, ""}),
                         [](const auto& info) { return std::string(info.param.label); });

// The line of a BBSDEV.DRP found through BBSDEV_DRP: the descriptor (or
// standard input and output) it names, telnet on a socket unless DOOR_COM1
// gives options, and the code page line 12 names in place of `utf8` among
// them; `auto` stays, told the code page and window the file said.
TEST_F(BoardCall, BbsDevLinesTakeTheirCodePageFromTheFile) {
  using CodePage = platform::TerminalSaid::CodePage;
  const struct {
    const char* what;
    const char* connection;
    const char* coding;
    const char* env;  // DOOR_COM1; "" unset
    int fd;
    std::string options;
    CodePage said;  // the code page the line is told the file said
  } cases[] = {
      {"a socket, UTF-8", "socket", "UTF-8", "", 5, "telnet,utf8", CodePage::kUtf8},
      {"a socket, CP437", "socket", "IBM437", "", 5, "telnet", CodePage::kCp437},
      {"a socket, not said", "socket", "", "", 5, "telnet", CodePage::kNotSaid},
      {"options with auto, UTF-8 said", "socket", "UTF-8", "telnet,auto", 5, "telnet,auto", CodePage::kUtf8},
      {"options with auto, CP437 said", "socket", "IBM437", "telnet,auto", 5, "telnet,auto", CodePage::kCp437},
      {"options utf8 and auto, CP437 said", "socket", "IBM437", "utf8,auto", 5, "auto", CodePage::kCp437},
      {"options with auto, nothing said", "socket", "", "telnet,auto", 5, "telnet,auto", CodePage::kNotSaid},
      {"stdio, UTF-8", "stdio", "UTF-8", "", platform::FakeHost::kStandardStreams, "utf8", CodePage::kUtf8},
      {"stdio beside DOOR_COM1=stdio, UTF-8", "stdio", "UTF-8", "stdio", platform::FakeHost::kStandardStreams, "utf8",
       CodePage::kUtf8},
      {"stdio beside DOOR_COM1=stdio,telnet,auto", "stdio", "IBM437", "stdio,telnet,auto",
       platform::FakeHost::kStandardStreams, "telnet,auto", CodePage::kCp437},
      {"a whole mapping wins", "socket", "UTF-8", "fd:5,telnet", -1, "", CodePage::kNotSaid},
  };
  const std::string drop = (root_ / "calls" / "node2.drp").string();
  fs::create_directories(root_ / "calls");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ResetDoor();
    host_.SetProgramPath(DoorDir() + "rumour");
    host_.SetEnv("BBSDEV_DRP", drop);
    if (*c.env) host_.SetEnv("DOOR_COM1", c.env);
    else host_.UnsetEnv("DOOR_COM1");
    bbstree::WriteText(drop, bbstest::NumberedLines({{1, "1.0"}, {2, c.connection}, {3, "5"}, {4, "Ann Dev"},
                                                    {6, "100"}, {7, "40"}, {8, "Y"}, {12, c.coding}, {17, "20"}},
                                                   19));
    host_.MapPortToDescriptor(0, -1, "", {});  // nothing mapped from the case before
    BoardSocket();
    host_.CallerBytesAt(host_.ElapsedMs() + 2000, "\r");
    EXPECT_EQ(RunDoorProgram(RunRumourDoor), 0);
    EXPECT_EQ(door.exitInfo.Get(exitinfo::userName), PString("Ann Dev"));
    EXPECT_EQ(host_.MappedPort(0).fd, c.fd);
    EXPECT_EQ(host_.MappedPort(0).options, c.options);
    EXPECT_EQ(host_.MappedPort(0).said.codePage, c.said);
    const bool mapped = *c.env == '\0' || c.env[0] != 'f';  // a whole fd: mapping leaves the line alone
    EXPECT_EQ(host_.MappedPort(0).said.window, mapped);     // lines 6-7 give it
    // The window the file names is the caller's, whatever the line found out.
    EXPECT_EQ(door.callerTerminal.columns, 100);
    EXPECT_EQ(door.callerTerminal.rows, 40);
  }
}

// A DOOR32.SYS of comm type 0 is a call on standard input and output only
// when DOOR_COM1=stdio says so and standard input is no terminal; else it
// stays a local call, and the caller's line gets nothing.
TEST_F(BoardCall, ALocalDoor32IsAStdioCallOnlyOffATerminal) {
  const struct {
    const char* what;
    const char* env;  // DOOR_COM1; "" unset
    platform::DescriptorKind input;
    bool stdioCall;
  } cases[] = {
      {"stdio, a socket", "stdio", platform::DescriptorKind::kSocket, true},
      {"stdio with options, a pipe", "stdio,telnet", platform::DescriptorKind::kOther, true},
      {"stdio, a terminal", "stdio", platform::DescriptorKind::kTerminal, false},
      {"no DOOR_COM1", "", platform::DescriptorKind::kSocket, false},
      {"another mapping", "fd:5", platform::DescriptorKind::kSocket, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ResetDoor();
    host_.SetProgramPath(DoorDir() + "rumour");
    bbstree::WriteText(BoardDir() + "DOOR32.SYS", "0\r\n0\r\n0\r\nPipe Board\r\n1\r\nAnn Pipe\r\nAnn\r\n100\r\n45\r\n1\r\n2\r\n");
    if (*c.env) host_.SetEnv("DOOR_COM1", c.env);
    else host_.UnsetEnv("DOOR_COM1");
    host_.SetDescriptor(0, c.input);
    host_.ConnectCaller(0);
    const std::size_t sentBefore = host_.Sent().size();
    host_.SetTimeLimitMs(host_.ElapsedMs() + 3000);
    EXPECT_THROW(RunDoorProgram(RunRumourDoor), platform::FakeHostTimeout);
    EXPECT_EQ(host_.Sent().size() > sentBefore, c.stdioCall);
  }
}

TEST_F(BoardCall, DoorSysCallReachesTheCallerOnItsComPort) {
  const std::string text =
      bbstest::NumberedLines({{1, "COM2:"}, {2, "19200"}, {10, "Bob Sys"}, {19, "30"}, {20, "NG"}}, 52);
  bbstree::WriteText(BoardDir() + "DOOR.SYS", text);
  host_.ConnectCaller(1);  // COM2
  host_.CallerBytesAt(2000, "\r");
  EXPECT_EQ(RunDoorProgram(RunRumourDoor), 0);
  EXPECT_EQ(host_.MappedPort(1).fd, -1);  // a COM port is the environment's to map
  EXPECT_EQ(host_.Sent().find('\x1b'), std::string::npos);  // NG: plain text
  EXPECT_NE(host_.Sent().find("No Rumour was Entered"), std::string::npos);
  EXPECT_EQ(bbstest::ReadFile(BoardDir() + "DOOR.SYS"), text);
}

// A Remote Access tree with a DOOR32.SYS beside EXITINFO.BBS: no argument,
// so the Remote Access call runs as it always has.
TEST_F(BoardCall, RemoteAccessWinsWhenNoArgumentIsGiven) {
  const std::string exitInfoBefore = RemoteAccessTreeWithDoor32();
  host_.ConnectCaller(0);
  host_.CallerBytesAt(2000, "\r");
  EXPECT_EQ(RunDoorProgram(RunRumourDoor), 0);
  EXPECT_EQ(door.bbsKind, kBbsRemoteAccess);
  EXPECT_EQ(door.exitInfo.Get(exitinfo::userName), PString("Joe Caller"));
  EXPECT_EQ(host_.MappedPort(0).fd, -1);
  EXPECT_NE(bbstest::ReadFile(tree_.exitInfoFile), exitInfoBefore);  // written back
}

TEST_F(BoardCall, AnArgumentWinsOverRemoteAccess) {
  const std::string exitInfoBefore = RemoteAccessTreeWithDoor32();
  BoardSocket();
  host_.CallerBytesAt(2000, "\r");
  door.dropFileArgument = PString(NodeDir(1));  // the directory holding it
  EXPECT_EQ(RunDoorProgram(RunRumourDoor), 0);
  EXPECT_EQ(door.bbsKind, kBbsDropFile);
  EXPECT_EQ(door.exitInfo.Get(exitinfo::userName), PString("Ann Board"));
  EXPECT_EQ(bbstest::ReadFile(tree_.exitInfoFile), exitInfoBefore);
}

// A board that names its BBSDEV.DRP in BBSDEV_DRP has said where the call
// is: a Remote Access tree in the start directory does not win, in the run
// and in --check alike.
TEST_F(BoardCall, BbsDevNamedInTheEnvironmentWinsOverRemoteAccess) {
  const std::string exitInfoBefore = RemoteAccessTreeWithDoor32();
  const std::string drop = (root_ / "board" / "bea.drp").string();
  bbstree::WriteText(drop, bbstest::NumberedLines({{1, "1.0"}, {2, "socket"}, {3, "5"}, {4, "Bea Dev"}, {6, "80"},
                                                   {7, "25"}, {8, "Y"}, {17, "20"}},
                                                  19));
  host_.SetEnv("BBSDEV_DRP", drop);
  BoardSocket();
  host_.CallerBytesAt(2000, "\r");
  EXPECT_EQ(RunDoorProgram(RunRumourDoor), 0);
  EXPECT_EQ(door.bbsKind, kBbsDropFile);
  EXPECT_EQ(door.exitInfo.Get(exitinfo::userName), PString("Bea Dev"));
  EXPECT_EQ(host_.MappedPort(0).fd, 5);
  EXPECT_EQ(bbstest::ReadFile(tree_.exitInfoFile), exitInfoBefore);
  ResetDoor();
  const std::size_t outBefore = host_.StreamText(platform::Stream::kOutput).size();
  EXPECT_EQ(RunCheckMode(PString(), {}), 0);
  const std::string out = host_.StreamText(platform::Stream::kOutput).substr(outBefore);
  EXPECT_NE(out.find("drop file: BBSDEV.DRP " + drop + ", read only"), std::string::npos) << out;
  EXPECT_NE(out.find("caller: Bea Dev, security 20, 60 minutes left, ANSI"), std::string::npos) << out;
}

// Paths that would pass 255 characters: a relative drop-file argument that
// is longer joined to the current directory, and a current directory that
// leaves no room for a file name behind it. Either is refused, with the
// reason on standard error; cut, each would name another caller's drop
// file (planted here where the cut path lands), and the door would run
// that caller's call.
TEST_F(BoardCall, APathTooLongIsRefusedNeverCut) {
  const std::string other = "2\r\n5\r\n38400\r\nTest Board 1.0\r\n1\r\nOther Caller\r\nO\r\n100\r\n45\r\n1\r\n7\r\n";
  const struct {
    const char* what;
    std::string dir;       // the current directory, below the board's
    std::string argument;  // (empty: none; the drop file is looked for in dir)
    std::string planted;   // where the cut path lands, relative to dir
    std::string reason;    // on standard error
  } cases[] = {
      {"relative argument", "d", "", "", "a drop file path longer than 255 characters"},
      {"start directory", "", "", "DOOR", "the current directory's path is longer than 242 characters"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ResetDoor();
    host_.SetProgramPath(DoorDir() + "rumour");
    // The directory: long enough for the case, below the board's.
    std::string dir = BoardDir() + (c.dir.empty() ? std::string(250 - BoardDir().size(), 'x') : c.dir);
    fs::create_directories(dir);
    ASSERT_EQ(host_.Files().ChangeDir(dir), 0);
    std::string argument = c.argument, planted = c.planted;
    if (c.dir == "d") {
      // dir/P is 255 characters: the argument P.mine cut there is P.
      const std::string p = std::string(255 - dir.size() - 1, 'p');
      planted = p;
      argument = p + ".mine";
      bbstree::WriteText(dir + "/" + argument, Door32(45));
    } else {
      bbstree::WriteText(dir + "/DOOR32.SYS", Door32(45));
    }
    bbstree::WriteText(dir + "/" + planted, other);
    BoardSocket();
    host_.CallerBytesAt(host_.ElapsedMs() + 2000, "not mine\r");
    host_.CallerBytesAt(host_.ElapsedMs() + 3000, "\r");
    const std::size_t errorsBefore = host_.StreamText(platform::Stream::kError).size();
    door.dropFileArgument = PString(argument);
    EXPECT_EQ(RunDoorProgram(RunRumourDoor), 0);
    const std::string errors = host_.StreamText(platform::Stream::kError).substr(errorsBefore);
    EXPECT_NE(errors.find(c.reason), std::string::npos) << errors;
    EXPECT_NE(door.exitInfo.Get(exitinfo::userName), PString("Other Caller"));
    EXPECT_EQ(host_.MappedPort(0).fd, -1);
    EXPECT_FALSE(fs::exists(DoorDir() + "RUMOUR.DAT"));
    // --check says the door would stop, and why.
    ResetDoor();
    const std::size_t outBefore = host_.StreamText(platform::Stream::kOutput).size();
    EXPECT_EQ(RunCheckMode(PString(argument), {}), 1);
    const std::string out = host_.StreamText(platform::Stream::kOutput).substr(outBefore);
    EXPECT_NE(out.find("stop: " + c.reason), std::string::npos) << out;
  }
}

}  // namespace
