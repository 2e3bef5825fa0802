// A call from a board that writes DOOR32.SYS or DOOR.SYS, run whole on the
// test host: the caller's record comes from the drop file, the line from the
// descriptor it names, nothing of the board's is written, and a Remote
// Access tree beside such a file still wins when no argument is given.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/rumour_door.h"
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
    EXPECT_EQ(host_.ChangeDir(BoardDir()), 0);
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
  EXPECT_TRUE(line.telnet);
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

}  // namespace
