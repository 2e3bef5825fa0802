// USERON.BBS, USERDOES.n and PAGESTAT.RA with the paging hours.
#include "services/node_files.h"

#include <gtest/gtest.h>

#include <random>

#include "core/door_exit.h"
#include "support/bbs_fixture.h"

using namespace qova::rt;

namespace {

using bbstest::BbsTest;

class NodeFilesTest : public BbsTest {
 protected:
  void SetUp() override {
    bbstree::TreeOptions o;
    o.multiNode = true;
    MakeTree(o);
    SetDoorPaths();
    door.config = bbstree::MakeConfig(o, tree_.raDir, tree_.raDir + "RA.LOG");
    door.exitInfo = bbstree::MakeExitInfo(o);
  }
  void WriteUserOn(const std::vector<UserOnImage>& recs, const std::string& tail = "") {
    std::string bytes;
    for (const UserOnImage& r : recs) bytes += bbstest::Bytes(r);
    bbstest::WriteFile(tree_.userOnFile, bytes + tail);
  }
  static UserOnImage Rec(const std::string& name, uint8_t line) {
    UserOnImage u = bbstree::MakeUserOn(name, "h" + name, "loc", line);
    // Bytes the door does not own: a pattern that must survive a rewrite.
    for (std::size_t i : {73u, 74u, 102u, 150u, 213u}) u.Raw()[i] = static_cast<uint8_t>(line + i);
    u.Set(useron::status, 9);
    u.Set(useron::statusText, PString("busy"));
    return u;
  }
};

TEST_F(NodeFilesTest, CallerThirdOfFiveIsFoundAndRewrittenInPlace) {
  const std::vector<UserOnImage> recs = {Rec("Ann", 1), Rec("Bob", 2), Rec("Joe Caller", 7), Rec("Cy", 4),
                                         Rec("Di", 5)};
  WriteUserOn(recs);
  FindUserOnRecord();
  EXPECT_TRUE(door.userOnFound);
  EXPECT_EQ(door.nodeNumber, 7);
  EXPECT_EQ(door.userOnIndex, 2u);

  door.exitInfo.Set(exitinfo::handle, PString("NewHandle"));
  door.exitInfo.Set(exitinfo::location, PString("A location longer than twenty-five"));
  WriteUserOnRecord();
  const std::string after = bbstest::ReadFile(tree_.userOnFile);
  ASSERT_EQ(after.size(), 5 * useron::kSize);
  UserOnImage expected = recs[2];
  expected.Set(useron::handle, PString("NewHandle"));
  expected.Set(useron::location, PString("A location longer than twenty-five"));  // cut to 25
  for (int i = 0; i < 5; ++i) {
    const UserOnImage& want = i == 2 ? expected : recs[i];
    EXPECT_EQ(after.substr(i * useron::kSize, useron::kSize), bbstest::Bytes(want)) << i;
  }
  EXPECT_EQ(expected.Get(useron::location).size(), 25u);
}

// n records of other callers, the caller's at `at` on `line`.
std::vector<UserOnImage> Many(int n, int at, uint8_t line) {
  std::vector<UserOnImage> recs;
  for (int i = 0; i < n; ++i)
    recs.push_back(bbstree::MakeUserOn(i == at ? "Joe Caller" : "Other " + std::to_string(i), "h", "loc",
                                       i == at ? line : 1));
  return recs;
}

// A file shorter than the block the door reads is read in one read: the
// host's read comes back short only at the end.
TEST_F(NodeFilesTest, AShortUserOnIsReadInOneRead) {
  WriteUserOn({Rec("Ann", 1), Rec("Joe Caller", 7)});
  const int before = host_.FileReadCalls();
  FindUserOnRecord();
  EXPECT_TRUE(door.userOnFound);
  EXPECT_EQ(door.userOnIndex, 1u);
  EXPECT_EQ(host_.FileReadCalls() - before, 1);
}

TEST_F(NodeFilesTest, WhichRecordIsTheCallers) {
  struct Case { std::vector<UserOnImage> recs; std::string tail; bool found; uint8_t node; uint32_t index; };
  const Case cases[] = {
      {{Rec("Joe Caller", 2), Rec("Ann", 3), Rec("Joe Caller", 4)}, "", true, 4, 2},  // the later one wins
      {{Rec("joe caller", 2), Rec("JOE CALLER", 3)}, "", false, 1, 0},              // case counts
      {{Rec("Joe Caller ", 2)}, "", false, 1, 0},                                   // length counts
      {{}, "", false, 1, 0},                                                        // empty file
      // A piece of a record at the end is no record, even when it begins with the name.
      {{Rec("Ann", 3)}, bbstest::Bytes(Rec("Joe Caller", 9)).substr(0, 100), false, 1, 0},
      // Records past the first few dozen, and a piece after them.
      {Many(40, 35, 6), bbstest::Bytes(Rec("Joe Caller", 9)).substr(0, 100), true, 6, 35},
      {Many(32, 31, 8), "", true, 8, 31},
  };
  for (const Case& c : cases) {
    door.nodeNumber = 1;
    door.userOnFound = false;
    door.userOnIndex = 0;
    WriteUserOn(c.recs, c.tail);
    FindUserOnRecord();
    EXPECT_EQ(door.userOnFound, c.found) << c.recs.size();
    EXPECT_EQ(door.nodeNumber, c.node) << c.recs.size();
    EXPECT_EQ(door.userOnIndex, c.index) << c.recs.size();
  }
}

TEST_F(NodeFilesTest, MissingUserOnLeavesNodeOneAndIsNeverWritten) {
  std::filesystem::remove(tree_.userOnFile);
  FindUserOnRecord();
  EXPECT_FALSE(door.userOnFound);
  EXPECT_EQ(door.nodeNumber, 1);
  WriteUserOnRecord();
  EXPECT_FALSE(std::filesystem::exists(tree_.userOnFile));
}

TEST_F(NodeFilesTest, UserOnWriteFailureIsFatal) {
  WriteUserOn({Rec("Joe Caller", 2)});
  FindUserOnRecord();
  host_.FailWritesAfter(1);
  try {
    WriteUserOnRecord();
    FAIL() << "no error";
  } catch (const RuntimeError& e) {
    EXPECT_EQ(e.number, platform::dos_error::kDiskWriteError);
  }
}

// ---- USERDOES.n --------------------------------------------------------------

TEST_F(NodeFilesTest, UserDoesIsNamedByTheNodeAndCutTo70) {
  door.nodeNumber = 12;
  WriteUserDoes(PString(std::string(80, 'x')));
  const std::string file = tree_.raDir + "UserDoes.12";
  ASSERT_TRUE(std::filesystem::exists(file));
  EXPECT_EQ(bbstest::ReadFile(file), std::string(70, 'x') + "\r\n");
  DeleteUserDoes();
  EXPECT_FALSE(std::filesystem::exists(file));
  DeleteUserDoes();  // already gone: nothing happens
}

TEST_F(NodeFilesTest, UserDoesGoesToTheNodeFilesPath) {
  std::filesystem::create_directories(root_ / "nodefiles");
  door.config.Set(config::nodeFilesPath, PString((root_ / "nodefiles").string()));
  WriteUserDoes("Using a door");
  EXPECT_EQ(bbstest::ReadFile((root_ / "nodefiles" / "UserDoes.1").string()), "Using a door\r\n");
  EXPECT_FALSE(std::filesystem::exists(tree_.raDir + "UserDoes.1"));
}

TEST_F(NodeFilesTest, UserDoesOnlyOnMultiNodeSystemsAndErrorsAreIgnored) {
  door.config.Set(config::multiNode, false);
  WriteUserDoes("text");
  EXPECT_FALSE(std::filesystem::exists(tree_.raDir + "UserDoes.1"));
  door.config.Set(config::multiNode, true);
  door.raPath = PString((root_ / "no" / "such" / "dir").string() + "/");
  WriteUserDoes("text");  // cannot be created: silently nothing
  DeleteUserDoes();
}

// ---- PAGESTAT.RA and the paging hours ----------------------------------------

TEST_F(NodeFilesTest, PageStatusValues) {
  struct Case { const char* text; uint8_t value; };
  const Case cases[] = {
      {"1\r\n", 1}, {"2\r\n", 2}, {"3\r\n", 3}, {"  3\r\n", 3}, {"3", 3},
      {"3 \r\n", 1},    // a trailing space makes it invalid
      {"\t3\r\n", 1},   // only spaces are skipped
      {"", 1}, {"\r\n", 1}, {"x\r\n", 1}, {"3x\r\n", 1},
      {"0\r\n", 0}, {"-0\r\n", 0}, {"259\r\n", 3}, {"$2\r\n", 2}, {"-1\r\n", 255},
      {"2\r\n3\r\n", 2},  // the first line only
  };
  for (const Case& c : cases) {
    bbstest::WriteFile(tree_.pageStatFile, c.text);
    EXPECT_EQ(ReadPageStatus(), c.value) << c.text;
  }
  std::filesystem::remove(tree_.pageStatFile);
  EXPECT_EQ(ReadPageStatus(), 1);
}

TEST_F(NodeFilesTest, WritePageStatusReplacesTheFile) {
  WritePageStatus(2);
  EXPECT_EQ(bbstest::ReadFile(tree_.pageStatFile), "2\r\n");
  EXPECT_EQ(ReadPageStatus(), 2);
  door.raPath = PString((root_ / "missing").string() + "/");
  EXPECT_THROW(WritePageStatus(3), RuntimeError);
}

TEST_F(NodeFilesTest, PagingAllowedBySwitchAndHours) {
  struct Case { const char* stat; const char* start; const char* end; int h, m; bool allowed; };
  const Case cases[] = {
      {"1", "08:00", "22:00", 8, 1, true},   {"1", "08:00", "22:00", 21, 59, true},
      {"1", "08:00", "22:00", 8, 0, false},  {"1", "08:00", "22:00", 22, 0, false},
      {"1", "08:00", "22:00", 3, 0, false},
      {"1", "22:00", "06:00", 23, 30, true}, {"1", "22:00", "06:00", 5, 59, true},
      {"1", "22:00", "06:00", 12, 0, false}, {"1", "22:00", "06:00", 22, 0, false},
      {"1", "10:00", "10:00", 10, 0, false}, {"1", "10:00", "10:00", 11, 0, true},
      {"3", "08:00", "22:00", 3, 0, true},   {"2", "08:00", "22:00", 12, 0, false},
      {nullptr, "08:00", "22:00", 12, 0, true},  // no PAGESTAT.RA: the hours decide
      {"7", "08:00", "22:00", 12, 0, true},      // any other value: as 1
      {"7", "08:00", "22:00", 23, 0, false},
  };
  host_.SetDate(1996, 3, 6, 3);  // a Wednesday
  for (const Case& c : cases) {
    if (c.stat) bbstest::WriteFile(tree_.pageStatFile, std::string(c.stat) + "\r\n");
    else std::filesystem::remove(tree_.pageStatFile);
    // Another day's hours must not count.
    for (int w = 0; w < 7; ++w) {
      door.config.Set(config::PagingStart(w), PString(w == 3 ? c.start : "00:00"));
      door.config.Set(config::PagingEnd(w), PString(w == 3 ? c.end : "23:59"));
    }
    host_.SetClock(static_cast<uint8_t>(c.h), static_cast<uint8_t>(c.m));
    EXPECT_EQ(PagingAllowed(), c.allowed) << (c.stat ? c.stat : "-") << " " << c.start << "-" << c.end
                                          << " at " << c.h << ":" << c.m;
  }
}

// Random and truncated USERON.BBS and PAGESTAT.RA: the node is a line of a
// whole record with the caller's name or stays 1, the switch is some byte,
// and a rewrite touches only the caller's record.
TEST_F(NodeFilesTest, RandomAndTruncatedFiles) {
  std::mt19937 rng(5);
  for (std::size_t len : {0u, 1u, 213u, 214u, 215u, 1000u, 5000u}) {
    std::string bytes(len, '\0');
    for (char& b : bytes) b = static_cast<char>(rng());
    // Plant the caller's record at index 1 when there is room for it.
    if (len >= 2 * useron::kSize) bytes.replace(useron::kSize, useron::kSize, bbstest::Bytes(Rec("Joe Caller", 6)));
    bbstest::WriteFile(tree_.userOnFile, bytes);
    door.nodeNumber = 1;
    door.userOnFound = false;
    FindUserOnRecord();
    if (len >= 2 * useron::kSize) {
      ASSERT_TRUE(door.userOnFound) << len;
      EXPECT_LT(door.userOnIndex, len / useron::kSize) << len;
      WriteUserOnRecord();
      std::string after = bbstest::ReadFile(tree_.userOnFile);
      ASSERT_EQ(after.size(), len);
      const std::size_t at = door.userOnIndex * useron::kSize;
      EXPECT_EQ(after.substr(0, at), bytes.substr(0, at)) << len;
      EXPECT_EQ(after.substr(at + useron::kSize), bytes.substr(at + useron::kSize)) << len;
    } else {
      EXPECT_FALSE(door.userOnFound) << len;
      EXPECT_EQ(door.nodeNumber, 1) << len;
    }

    bbstest::WriteFile(tree_.pageStatFile, bytes);
    ReadPageStatus();  // any value; it must only not read past the file
    PagingAllowed();
  }
}

}  // namespace
