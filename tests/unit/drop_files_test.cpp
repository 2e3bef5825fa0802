// EXITINFO.BBS read and written back, DORINFO1.DEF's COM port.
#include "door/drop_files.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "core/door_exit.h"
#include "support/bbs_fixture.h"

using namespace qova::rt;

namespace {

using bbstest::BbsTest;

class DropFilesTest : public BbsTest {
 protected:
  void SetUp() override {
    bbstree::TreeOptions o;
    o.multiNode = true;  // the drop files in the node directory
    MakeTree(o);
    SetDoorPaths();
    door.bbsKind = kBbsRemoteAccess;
    door.config.Set(config::multiNode, true);
    host_.SetClock(21, 7);
  }
  std::string ExitInfoOnDisk() const { return bbstest::ReadFile(tree_.exitInfoFile); }
  // The file's bytes but the time-of-creation field.
  static std::string WithoutTime(std::string bytes) {
    if (bytes.size() >= 1313) bytes.replace(1307, 6, 6, '?');
    return bytes;
  }
};

TEST_F(DropFilesTest, ReadThenWriteBackKeepsEveryByteButTheTime) {
  ExitInfoImage e = bbstree::MakeExitInfo({});
  for (std::size_t i = 0; i < e.kSize; ++i) e.Raw()[i] = static_cast<uint8_t>(i * 7 + 3);
  e.Set(exitinfo::timeLimit, 30);
  const std::string before = bbstest::Bytes(e);
  bbstest::WriteFile(tree_.exitInfoFile, before);
  ReadExitInfo();
  EXPECT_TRUE(door.exitInfoLoaded);
  EXPECT_EQ(door.exitInfo, e);
  WriteExitInfo();
  EXPECT_TRUE(door.exitInfoWritten);
  const std::string after = ExitInfoOnDisk();
  ASSERT_EQ(after.size(), exitinfo::kSize);
  EXPECT_EQ(WithoutTime(after), WithoutTime(before));
  ExitInfoImage written;
  std::copy(after.begin(), after.end(), written.Raw().begin());
  EXPECT_EQ(written.Get(exitinfo::timeOfCreation), PString("21:07"));
}

TEST_F(DropFilesTest, HundredByteFileLoadsAndTheRestIsWrittenAsZeros) {
  std::string head = bbstest::Bytes(bbstree::MakeExitInfo({})).substr(0, 100);
  bbstest::WriteFile(tree_.exitInfoFile, head);
  ReadExitInfo();
  EXPECT_TRUE(door.exitInfoLoaded);
  EXPECT_EQ(door.exitInfo.Get(exitinfo::timeLimit), 1);  // 0 in the file (beyond its end) becomes 1
  WriteExitInfo();
  std::string after = ExitInfoOnDisk();
  ASSERT_EQ(after.size(), exitinfo::kSize);
  EXPECT_EQ(after.substr(0, 100), head);
  ExitInfoImage expected;
  std::copy(head.begin(), head.end(), expected.Raw().begin());
  expected.Set(exitinfo::timeLimit, 1);
  expected.Set(exitinfo::timeOfCreation, PString("21:07"));
  EXPECT_EQ(after, bbstest::Bytes(expected));
}

TEST_F(DropFilesTest, CallerFlagsGiveLocalAnsiAndAvatar) {
  struct Case { uint16_t baud; uint8_t attr, attr2; bool ansi, avatar; uint16_t limitIn, limitOut; };
  const Case cases[] = {
      {0, 8, 0, true, false, 0, 1},
      {2400, 0, 2, false, true, 20, 20},
      {0, 0xF7, 0xFD, false, false, 65535, 65535},
  };
  for (const Case& c : cases) {
    ExitInfoImage e = bbstree::MakeExitInfo({});
    e.Set(exitinfo::baud, c.baud);
    e.Set(exitinfo::attribute, c.attr);
    e.Set(exitinfo::attribute2, c.attr2);
    e.Set(exitinfo::timeLimit, c.limitIn);
    bbstree::WriteImage(tree_.exitInfoFile, e);
    door.ansi = !c.ansi;
    door.avatar = !c.avatar;
    ReadExitInfo();
    EXPECT_EQ(door.ansi, c.ansi) << int(c.attr);
    EXPECT_EQ(door.avatar, c.avatar) << int(c.attr2);
    EXPECT_EQ(door.exitInfo.Get(exitinfo::baud), c.baud);
    EXPECT_EQ(door.exitInfo.Get(exitinfo::timeLimit), c.limitOut);
  }
}

TEST_F(DropFilesTest, UnreadableExitInfoEndsTheDoorWithZero) {
  host_.Process().SetProgramName("rumour");
  std::filesystem::remove(tree_.exitInfoFile);
  try {
    ReadExitInfo();
    FAIL() << "the door went on";
  } catch (const DoorExit& e) {
    EXPECT_EQ(e.code, 0);
  }
  EXPECT_FALSE(door.exitInfoLoaded);
  EXPECT_NE(host_.Echoed().find("\xFE Error opening EXITINFO.BBS! (READ)"), std::string::npos);
  // A headless door tells the BBS's log which file, and why.
  EXPECT_EQ(host_.StreamText(platform::Stream::kError),
            "rumour: " + tree_.exitInfoFile + " cannot be opened (DOS error 2)\n");
}

TEST_F(DropFilesTest, NotReadWithoutTheBbs) {
  door.bbsKind = kBbsNone;
  ReadExitInfo();
  EXPECT_FALSE(door.exitInfoLoaded);
  // After a write-back it is read again (a shell ended).
  door.exitInfoWritten = true;
  ReadExitInfo();
  EXPECT_TRUE(door.exitInfoLoaded);
}

TEST_F(DropFilesTest, WriteBackWithoutALoadedRecordWritesNothing) {
  const std::string before = ExitInfoOnDisk();
  EXPECT_THROW(WriteExitInfo(), DoorExit);
  EXPECT_EQ(ExitInfoOnDisk(), before);
  EXPECT_FALSE(door.exitInfoWritten);
}

TEST_F(DropFilesTest, WriteBackNeverCreatesTheFile) {
  ReadExitInfo();
  std::filesystem::remove(tree_.exitInfoFile);
  try {
    WriteExitInfo();
    FAIL() << "the door went on";
  } catch (const DoorExit& e) {
    EXPECT_EQ(e.code, 0);
  }
  EXPECT_FALSE(std::filesystem::exists(tree_.exitInfoFile));
  const std::string& echoed = host_.Echoed();
  EXPECT_NE(echoed.find("Error while opening: " + tree_.exitInfoFile + " (Write)"), std::string::npos);
  EXPECT_NE(echoed.find("Please check this out and run again."), std::string::npos);
  EXPECT_NE(echoed.find("\x07\x07\x07"), std::string::npos);
}

TEST_F(DropFilesTest, WriteBackLeavesTheTailOfALongerFile) {
  std::string bytes = bbstest::Bytes(bbstree::MakeExitInfo({})) + "TAIL-OF-THE-BBS";
  bbstest::WriteFile(tree_.exitInfoFile, bytes);
  ReadExitInfo();
  WriteExitInfo();
  std::string after = ExitInfoOnDisk();
  EXPECT_EQ(after.size(), bytes.size());
  EXPECT_EQ(after.substr(exitinfo::kSize), "TAIL-OF-THE-BBS");
}

TEST_F(DropFilesTest, FailedWriteIsAFatalErrorAndReleasesTheFile) {
  ReadExitInfo();
  host_.FailWritesAfter(1);
  try {
    WriteExitInfo();
    FAIL() << "no error";
  } catch (const RuntimeError& e) {
    EXPECT_EQ(e.number, platform::dos_error::kDiskWriteError);
  }
  host_.FailWritesAfter(0);
  EXPECT_FALSE(door.exitInfoWritten);
  WriteExitInfo();  // the deny-all open of the failed write is gone
  EXPECT_TRUE(door.exitInfoWritten);
}

// Whatever bytes EXITINFO.BBS holds and however long it is, reading it and
// writing it back changes only the time of creation (and a time limit of 0).
TEST_F(DropFilesTest, RandomAndTruncatedImagesRoundTrip) {
  std::mt19937 rng(11);
  for (std::size_t len : {0u, 1u, 241u, 242u, 1294u, 1308u, 2362u, 2363u, 4000u}) {
    std::string bytes(len, '\0');
    for (char& b : bytes) b = static_cast<char>(rng() | 1);  // no zero time limit
    bbstest::WriteFile(tree_.exitInfoFile, bytes);
    door.exitInfo.Clear();
    door.exitInfoLoaded = false;
    ReadExitInfo();
    // Texts whose length bytes claim more than their room stay inside it.
    EXPECT_LE(door.exitInfo.Get(exitinfo::userName).size(), 35u);
    EXPECT_LE(door.exitInfo.Get(exitinfo::timeOfCreation).size(), 5u);
    WriteExitInfo();
    std::string after = ExitInfoOnDisk();
    std::string expected = bytes;
    if (expected.size() < exitinfo::kSize) expected.resize(exitinfo::kSize, '\0');
    if (len <= 1293) expected[1293] = 1;  // the limit past the file's end read as 0, kept as 1
    ASSERT_EQ(after.size(), expected.size()) << len;
    EXPECT_EQ(WithoutTime(after), WithoutTime(expected)) << len;
    EXPECT_EQ(after.substr(1307, 6), std::string("\x05" "21:07")) << len;
  }
}

// ---- DORINFO1.DEF ------------------------------------------------------------

TEST_F(DropFilesTest, ComPortFromTheFourthLine) {
  struct Case { const char* text; uint8_t port; };
  const Case cases[] = {
      {"BBS\r\nSYSOP\r\nNAME\r\nCOM2\r\n2400 BAUD,N,8,1\r\n", 2},
      {"BBS\r\nSYSOP\r\nNAME\r\nCOM0\r\n", 0},
      {"BBS\nSYSOP\nNAME\nCOM3\n", 3},                 // LF line ends
      {"BBS\r\nSYSOP\r\nNAME\r\nCOM4", 4},             // no line end at the end
      {"BBS\r\nSYSOP\r\nNAME\r\nCO\r\n", 0},           // too short for a digit
      {"BBS\r\nSYSOP\r\n", 0},                         // fewer than four lines
      {"", 0},
      {"BBS\r\nSYSOP\r\nNAME\r\nCOMA\r\n", 17},        // 'A' - 48, as it stands
      {"BBS\r\nSYSOP\r\nNAME\r\nCOM\x1A" "5\r\n", 0},  // ^Z ends the text
  };
  for (const Case& c : cases) {
    bbstest::WriteFile(tree_.dorInfoFile, c.text);
    door.comPort = 99;  // no case gives 99: the port read replaces it
    ReadDorInfo();
    EXPECT_EQ(door.comPort, c.port) << c.text;
  }
}

TEST_F(DropFilesTest, LongLinesAreCutAndTheirRestSkipped) {
  std::string longLine(5000, 'x');
  bbstest::WriteFile(tree_.dorInfoFile, longLine + "\r\n" + longLine + "COM9\r\nNAME\r\nCOM6\r\n");
  ReadDorInfo();
  EXPECT_EQ(door.comPort, 6);
}

// The port digit of a DORINFO1.DEF as the file's rules give it: ^Z ends the
// text, a line ends at CR, LF or CR LF and is cut to 80 characters, and the
// fourth character of the fourth line is the digit (no line or too short: 0).
uint8_t PortOfDorInfo(const std::string& bytes) {
  std::string text = bytes.substr(0, bytes.find('\x1A'));
  std::vector<std::string> lines(1);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' || text[i] == '\n') {
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      lines.emplace_back();
    } else {
      lines.back() += text[i];
    }
  }
  if (lines.size() < 4) return 0;
  const std::string fourth = lines[3].substr(0, 80);
  return fourth.size() >= 4 ? static_cast<uint8_t>(fourth[3] - 48) : 0;
}

TEST_F(DropFilesTest, RandomDorInfoNeverReadsPastTheFile) {
  std::mt19937 rng(13);
  for (std::size_t len : {1u, 3u, 10u, 100u, 2000u}) {
    for (int round = 0; round < 5; ++round) {
      std::string bytes(len, '\0');
      for (char& b : bytes) b = static_cast<char>(rng() % 4 == 0 ? '\n' : rng());
      bbstest::WriteFile(tree_.dorInfoFile, bytes);
      door.comPort = 99;
      ReadDorInfo();
      EXPECT_EQ(door.comPort, PortOfDorInfo(bytes)) << "length " << len << ", round " << round;
    }
  }
}

TEST_F(DropFilesTest, SingleNodeReadsTheRaDirectoryAndMissingLeavesThePortAsItWas) {
  door.config.Set(config::multiNode, false);
  bbstest::WriteFile(tree_.raDir + "DORINFO1.DEF", "A\r\nB\r\nC\r\nCOM5\r\n");
  ReadDorInfo();
  EXPECT_EQ(door.comPort, 5);

  std::filesystem::remove(tree_.raDir + "DORINFO1.DEF");
  door.comPort = 7;
  ReadDorInfo();
  EXPECT_EQ(door.comPort, 7);
}

TEST_F(DropFilesTest, TheCallersNodeComesFromUserOn) {
  bbstree::TreeOptions o;
  o.nodes = 3;
  o.node = 3;
  o.baud = 2400;
  MakeTree(o);
  SetDoorPaths(3);
  door.exitInfo = bbstree::MakeExitInfo(o);
  ReadDorInfo();
  EXPECT_EQ(door.comPort, 1);
  EXPECT_EQ(door.nodeNumber, 3);
  EXPECT_TRUE(door.userOnFound);
}

}  // namespace
